// The settings editor: the ranges values are loaded and typed with, its
// pages and help texts on the screen, the controls, and what OK, Cancel and
// a failed write leave in the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/config_text.h"
#include "config/settings_editor.h"
#include "test_config_screen_fixture.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Ranges

// Each value's loading range with its fallback, and its typing range, as
// the editor is meant to apply them. A value the reader accepts may be one
// the editor refuses when typed, and the other way round.
struct Range {
    const char* key;
    int load_min, load_max, fallback;
    int edit_min, edit_max;     // 0, 0: not a number field
};
const Range RANGES[] = {
    {"xspeed=", 0, 127, 127, 1, 127},
    {"yspeed=", 0, 127, 127, 1, 127},
    {"max_dir_size=", 100, 9999, 9999, 100, 15000},
    {"double_click_time=", 5, 100, 16, 4, 240},
    {"ask_delete=", 0, 1, 1, 0, 0},
    {"status_delay=", 100, 2000, 220, 60, 1200},
    {"show_copy_progress=", 0, 1, 1, 0, 0},
    {"attrib_check_shape=", 1, 2, 1, 0, 0},
    {"tab_size=", 1, 20, 8, 1, 20},
    {"quick=", 0, 1, 0, 0, 0},
    {"system=", 0, 1, 0, 0, 0},
    {"unconditional=", 0, 1, 1, 0, 0},
    {"check_bad_clusters=", 0, 1, 0, 0, 0},
    {"win_long_names=", 0, 1, 1, 0, 0},
    {"smooth_scroll=", 0, 1, 1, 0, 0},
    {"blank_time=", 10, 9999, 120, 10, 10000},
    {"mouse_shape=", 1, 14, 1, 0, 0},
};

const EditorField* field_of(const std::string& key)
{
    for (const EditorField& f : editor_fields)
        if (key == f.key)
            return &f;
    return nullptr;
}

int loaded(const EditorField& f, const std::string& line)
{
    EditorValues v = load_editor_values(line + "\n");
    return v.*f.value;
}

TEST(SettingsRanges, LoadingAndTypingRangesPerValue)
{
    for (const Range& r : RANGES) {
        const EditorField* f = field_of(r.key);
        ASSERT_NE(f, nullptr) << r.key;
        const std::string k = r.key;
        auto line = [&](int v) { return k + std::to_string(v) + ";"; };
        EXPECT_EQ(loaded(*f, line(r.load_min)), r.load_min) << k;
        EXPECT_EQ(loaded(*f, line(r.load_max)), r.load_max) << k;
        EXPECT_EQ(loaded(*f, line(r.load_min - 1)), r.fallback) << k;
        EXPECT_EQ(loaded(*f, line(r.load_max + 1)), r.fallback) << k;
        // Without its ';' a line gives the fallback, whatever it holds.
        EXPECT_EQ(loaded(*f, k + std::to_string(r.load_min)), r.fallback) << k;
        if (r.edit_max == 0)
            continue;
        EXPECT_TRUE(edit_accepts(*f, r.edit_min)) << k;
        EXPECT_TRUE(edit_accepts(*f, r.edit_max)) << k;
        EXPECT_FALSE(edit_accepts(*f, r.edit_min - 1)) << k;
        EXPECT_FALSE(edit_accepts(*f, r.edit_max + 1)) << k;
    }
}

TEST(SettingsRanges, StartValuesWhenTheFileLacksTheKeys)
{
    EditorValues v = load_editor_values("; nothing here\n");
    EXPECT_EQ(v.xspeed, 127);
    EXPECT_EQ(v.yspeed, 127);
    EXPECT_EQ(v.date_bchar, '/');
    EXPECT_EQ(v.max_dir_size, 3000);
    EXPECT_EQ(v.double_click_time, 16);
    EXPECT_EQ(v.status_delay, 220);
    EXPECT_EQ(v.tab_size, 8);
    EXPECT_EQ(v.unconditional, 1);
    EXPECT_EQ(v.win_long_names, 1);
    EXPECT_EQ(v.blank_time, 120);
    EXPECT_EQ(v.mouse_shape, 1);
}

TEST(SettingsRanges, SeparatorsAndKeysInOtherCase)
{
    const struct {
        const char* line;
        char expect;
    } cases[] = {
        {"date_bchar='-'", '-'}, {"date_bchar='.'", '.'}, {"date_bchar=':'", ':'},
        {"date_bchar='/'", '/'}, {"date_bchar='_'", '/'}, {"date_bchar='x'", '/'},
        {"date_bchar='", '/'},   {"DATE_BCHAR='.'", '.'},
    };
    for (auto c : cases)
        EXPECT_EQ(load_editor_values(std::string(c.line) + "\n").date_bchar, c.expect) << c.line;
    EXPECT_EQ(load_editor_values("Max_Dir_Size=5000;\n").max_dir_size, 5000);
    // A later line wins, as in the reader.
    EXPECT_EQ(load_editor_values("xspeed=10;\nxspeed=20;\n").xspeed, 20);

    const char cycle[] = {'/', ':', '.', '_', '/'};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(next_separator(cycle[i]), cycle[i + 1]);
    EXPECT_EQ(next_separator('-'), '-');
}

// ---------------------------------------------------------------------------
// The dialog

// Centres of the controls.
const char* const OK = "click 214 312\n";
const char* const CANCEL = "click 425 312\n";
const char* const NEXT = "click 447 287\n";
const char* const PREVIOUS = "click 447 164\n";

const std::string ALL_VALUES =
    "xspeed=102;\nyspeed=102;\ndate_bchar='/'\nmax_dir_size=3000;\ndouble_click_time=16;\n"
    "ask_delete=1;\nstatus_delay=220;\nshow_copy_progress=1;\nattrib_check_shape=1;\n"
    "tab_size=8;\nquick=0;\nsystem=0;\nunconditional=1;\ncheck_bad_clusters=0;\n"
    "win_long_names=1;\nsmooth_scroll=1;\nblank_time=120;\nmouse_shape=1;\n";

// A screenshot with the pointer moved out of the way first.
std::string snap(const std::string& name)
{
    return "goto 620 470\nwait 1\nscreenshot " + name + "\n";
}

std::string next_pages(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += NEXT;
    return s;
}

// Types into a number field: clears its digits, types, Enter.
std::string type_number(const char* at, const std::string& digits)
{
    return std::string("click ") + at + "\n" + "key backspace\nkey backspace\nkey backspace\n"
           "key backspace\nkey backspace\ntype " + digits + "\nkey enter\n";
}

struct SettingsEditor : ConfigScreen {
    int run(const std::string& lines)
    {
        script(lines);
        return settings_editor();
    }
    std::string help_line(const Picture& p, int line, size_t cells)
    {
        return read_text(p, 184, 178 + 12 * line, static_cast<int>(cells), PANEL_PAPER);
    }
    // The number shown in a field box starting at x (single field: 277).
    std::string number_at(const Picture& p, int box_x)
    {
        std::string t = read_text(p, box_x + 1, 283, 6, 0);
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
};

TEST_F(SettingsEditor, HelpTextsOfTwoPages)
{
    write_file(cfg(), NO_PROGRAMS + ALL_VALUES);
    EXPECT_EQ(run(snap("page1.pcx") + next_pages(2) +
                  snap("page3.pcx") + next_pages(7) +
                  snap("page10.pcx") + CANCEL),
              666);
    Picture p1 = shot("page1.pcx"), p3 = shot("page3.pcx"), p10 = shot("page10.pcx");
    for (int i = 0; i < 8; i++) {
        const std::string one = settings_help[0][i], three = settings_help[2][i];
        // An empty line leaves the help area blank across its width.
        EXPECT_EQ(help_line(p1, i, one.empty() ? 34 : one.size()),
                  one.empty() ? std::string(34, ' ') : one) << i;
        EXPECT_EQ(help_line(p3, i, three.size()), three) << i;
    }
    EXPECT_EQ(help_line(p1, 0, 28), "Mouse 'XSPEED' and 'YSPEED'.");
    EXPECT_EQ(help_line(p3, 1, 33), "Limits: 100-15000   Default: 3000");
    EXPECT_EQ(help_line(p3, 7, 24), "buffers -> 342000 bytes.");
    // The format flags' page writes each flag's state over its help line.
    EXPECT_EQ(help_line(p10, 0, 33), "Default flags for format command.");
    EXPECT_EQ(help_line(p10, 2, 11), "Quick - No ");
    EXPECT_EQ(help_line(p10, 3, 12), "System - No ");
    EXPECT_EQ(help_line(p10, 4, 19), "Unconditional - Yes");
    EXPECT_EQ(help_line(p10, 5, 23), "Check bad clusters - No");
    // Page 1 shows both fields; there is no previous arrow on page 1.
    EXPECT_EQ(number_at(p1, 227), "102");
    EXPECT_EQ(number_at(p1, 327), "102");
    EXPECT_EQ(p1.at(447, 164), PAPER);
    EXPECT_NE(p3.at(447, 164), PAPER);
}

TEST_F(SettingsEditor, OkWritesWhatTheReaderReadsBack)
{
    const std::string rest = "; a comment stays\ncur_preset=1;\npreset1:1,2,3,\n";
    write_file(cfg(), NO_PROGRAMS + ALL_VALUES + rest);
    const std::string s =
        type_number("299 288", "50") + type_number("399 288", "60") + NEXT +   // page 1
        "click 326 288\n" + NEXT +                                          // 2: '/' -> ':'
        type_number("349 288", "5000") + NEXT +                             // 3
        type_number("349 288", "30") + NEXT +                               // 4
        "click 334 288\n" + NEXT +                                          // 5: no
        type_number("349 288", "300") + NEXT +                              // 6
        "click 334 288\n" + NEXT +                                          // 7: no
        "click 329 288\n" + NEXT +                                          // 8: shape 2
        type_number("349 288", "4") + NEXT +                                // 9
        "click 263 288\nclick 377 288\n" + NEXT +                           // 10: quick, bad clusters
        "click 334 288\n" + NEXT +                                          // 11: no
        "click 334 288\n" + NEXT +                                          // 12: no
        type_number("349 288", "600") + NEXT +                              // 13
        "click 320 288\n" + OK;                                             // 14: next shape
    EXPECT_EQ(run(s), 1);

    Settings r;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(read_config_into(r), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.xspeed, 50);
    EXPECT_EQ(r.yspeed, 60);
    EXPECT_EQ(r.date_bchar, ':');
    EXPECT_EQ(r.max_dir_size, 5000);
    EXPECT_EQ(r.double_click_time, 30);
    EXPECT_EQ(r.ask_delete, 0);
    EXPECT_EQ(r.status_delay, 300);
    EXPECT_EQ(r.show_copy_progress, 0);
    EXPECT_EQ(r.attrib_check_shape, 2);
    EXPECT_EQ(r.tab_size, 4);
    EXPECT_EQ(r.quick, 1);
    EXPECT_EQ(r.system, 0);
    EXPECT_EQ(r.unconditional, 1);
    EXPECT_EQ(r.check_bad_clusters, 1);
    EXPECT_EQ(r.win_long_names, 0);
    EXPECT_EQ(r.smooth_scroll, 0);
    EXPECT_EQ(r.blank_time, 600);
    EXPECT_EQ(r.mouse_shape, 2);
    // The editor opened again loads the same values.
    EditorValues again = load_editor_values(read_file(cfg()));
    EXPECT_EQ(again.max_dir_size, 5000);
    EXPECT_EQ(again.date_bchar, ':');
    // Lines the editor does not own are kept as they were.
    const std::string text = read_file(cfg());
    EXPECT_EQ(text.substr(0, std::string(NO_PROGRAMS).size()), NO_PROGRAMS);
    EXPECT_EQ(text.substr(text.size() - rest.size()), rest);
    EXPECT_FALSE(fs::exists(dir.file("qmanager.tmp")));
}

TEST_F(SettingsEditor, TypingRulesAndTheRangesOnScreen)
{
    write_file(cfg(), NO_PROGRAMS + std::string("xspeed=102;\nyspeed=102;\nmax_dir_size=12000;\n"
                                                "double_click_time=3;\nstatus_delay=60;\n"));
    const std::string s =
        // Six digits cannot be typed; the out-of-range 12345 leaves 102.
        "click 299 288\nkey backspace\nkey backspace\nkey backspace\ntype 123456\n"
        "screenshot typing.pcx\nkey enter\n" + snap("after_six.pcx") +
        type_number("299 288", "0") + type_number("299 288", "128") +
        snap("refused.pcx") +
        // Backspace on "_" alone does nothing; Escape changes nothing.
        "click 399 288\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
        "screenshot empty.pcx\nkey esc\ntype 127\nkey enter\n" +
        "wait 1\n" + NEXT + "wait 1\n" + NEXT + snap("page3.pcx") +
        type_number("349 288", "15000") + NEXT + snap("page4.pcx") + NEXT + NEXT +
        snap("page6.pcx") + OK;
    EXPECT_EQ(run(s), 1);
    EXPECT_EQ(number_at(shot("typing.pcx"), 227), "12345_");
    EXPECT_EQ(number_at(shot("after_six.pcx"), 227), "102");
    EXPECT_EQ(number_at(shot("refused.pcx"), 227), "102");
    EXPECT_EQ(number_at(shot("empty.pcx"), 327), "_");
    // Loaded outside the loading ranges: the fallbacks show.
    EXPECT_EQ(number_at(shot("page3.pcx"), 277), "9999");
    EXPECT_EQ(number_at(shot("page4.pcx"), 277), "16");
    EXPECT_EQ(number_at(shot("page6.pcx"), 277), "220");
    EditorValues saved = load_editor_values(read_file(cfg()));
    EXPECT_EQ(saved.xspeed, 102);
    EXPECT_EQ(saved.yspeed, 127);
    // 15000 may be typed and saved although it does not load back.
    EXPECT_NE(read_file(cfg()).find("max_dir_size=15000;\n"), std::string::npos);
    EXPECT_EQ(saved.max_dir_size, 9999);
}

TEST_F(SettingsEditor, OnlyThePagesControlIsLive)
{
    write_file(cfg(), NO_PROGRAMS + ALL_VALUES);
    const std::string before = read_file(cfg());
    // Page 1: no previous page. Page 3: (330, 288) lies on the dead no,
    // shape, separator, flag and pointer buttons; page 5: yes while yes.
    const std::string s = std::string(PREVIOUS) + snap("page1.pcx") + NEXT + NEXT +
                          "click 330 288\nwait 1\n" + NEXT + NEXT + snap("yes.pcx") +
                          "click 305 288\n" + snap("yes_again.pcx") + next_pages(9) +
                          snap("page14.pcx") + NEXT + snap("still14.pcx") + OK;
    EXPECT_EQ(run(s), 1);
    EXPECT_EQ(help_line(shot("page1.pcx"), 0, 28), "Mouse 'XSPEED' and 'YSPEED'.");
    EXPECT_EQ(help_line(shot("still14.pcx"), 0, 13), "'MOUSE_SHAPE'");
    EXPECT_EQ(shot("page14.pcx").at(447, 287), PAPER);
    Picture yes = shot("yes.pcx"), again = shot("yes_again.pcx");
    EXPECT_EQ(yes.pixels, again.pixels);
    // Nothing changed, so the file is written back as it was.
    EXPECT_EQ(read_file(cfg()), before);
}

TEST_F(SettingsEditor, PointerShapeShowsLiveAndCancelPutsItBack)
{
    write_file(cfg(), NO_PROGRAMS + ALL_VALUES);
    const std::string before = read_file(cfg());
    settings.mouse_shape = pointer_shape = 4;
    const std::string s = next_pages(13) + "click 320 288\nclick 320 288\ngoto 500 100\nwait 2\n"
                          "screenshot shape6.pcx\n" + CANCEL;
    EXPECT_EQ(run(s), 666);
    // Shape 6 of the picture's row of 17x17 shapes, drawn at the pointer.
    Picture p = shot("shape6.pcx");
    const Picture& m = main_picture();
    int same = 0, inked = 0;
    for (int y = 0; y < 17; y++)
        for (int x = 0; x < 17; x++) {
            uint8_t want = m.at(339 + 5 * 18 + x, 284 + y);
            if (want == 0)
                continue;
            inked++;
            same += p.at(500 + x, 100 + y) == want;
        }
    EXPECT_GT(inked, 0);
    EXPECT_EQ(same, inked);
    EXPECT_EQ(pointer_shape, 4);
    EXPECT_EQ(settings.mouse_shape, 4);
    EXPECT_EQ(read_file(cfg()), before);

    // Escape as well, and the screen under the dialog comes back.
    const std::vector<uint8_t> frame_before = frame();
    EXPECT_EQ(run(next_pages(13) + "click 320 288\nkey esc\n"), 666);
    EXPECT_EQ(pointer_shape, 4);
    EXPECT_EQ(frame(), frame_before);
}

TEST_F(SettingsEditor, FailedWriteLeavesTheFileByteIdentical)
{
    // CR LF line ends and a line the editor owns.
    const std::string text = std::string("; keep\r\n") + NO_PROGRAMS + "tab_size=8;\r\ncur_preset=1;\r\n";
    write_file(cfg(), text);
    fs::create_directory(dir.file("qmanager.tmp"));     // the new file cannot be created
    EXPECT_EQ(run(next_pages(8) + type_number("349 288", "12") + OK), 3);
    EXPECT_EQ(read_file(cfg()), text);
    EXPECT_TRUE(fs::is_directory(dir.file("qmanager.tmp")));
}

TEST_F(SettingsEditor, MissingFileDrawsNothing)
{
    const std::vector<uint8_t> frame_before = frame();
    EXPECT_EQ(run("wait 1\n"), 2);
    EXPECT_EQ(frame(), frame_before);
}

} // namespace
