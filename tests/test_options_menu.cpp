// The options menu: opening and closing it, its messages, reading the
// configuration again on the text console, and editing the file with the
// configured text editor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "config/commands.h"
#include "test_config_screen_fixture.h"

namespace fs = std::filesystem;

namespace {

// Drives the options menu with scripted clicks and keys and checks what is left afterwards: the
// frame, the video mode, the configuration file, the settings and what was printed to the console.
// OptionsMenu adds three helpers to ConfigScreen. run hands the script over and captures standard
// output around one options_menu call. now wraps the live frame so status_text can read it. editor
// writes a small shell script to use as TEXT_EDIT. Each test sets up the file and settings first,
// then calls run, then inspects the result.
const char* const PRESETS_BUTTON = "click 283 236\n";
const char* const SETTINGS_BUTTON = "click 356 236\n";
const char* const EDIT_BUTTON = "click 283 264\n";
const char* const CLOSE_BUTTON = "click 356 264\n";

struct OptionsMenu : ConfigScreen {
    std::string console;    // what the run printed

    // The script is given before the menu opens, and the capture covers only options_menu, so
    // console holds just this run's printing; each call replaces the text of the one before.
    void run(const std::string& lines)
    {
        script(lines);
        ::testing::internal::CaptureStdout();
        options_menu();
        console = ::testing::internal::GetCapturedStdout();
    }
    // Wraps the current frame as a full-screen Picture, so status_text reads the screen as it
    // stands now rather than a saved screenshot.
    static Picture now()
    {
        Picture p;
        p.width = SCREEN_W;
        p.height = SCREEN_H;
        p.pixels = frame();
        return p;
    }
    // A text editor for the tests: a shell script that runs `body` with the
    // file as $1.
    std::string editor(const std::string& body)
    {
        // The path is the same on every call, so a second editor() in one test overwrites the
        // first script.
        std::string path = dir.file("editor.sh");
        // The shebang line comes first so the file runs under /bin/sh; the 0755 mode set
        // afterwards lets it be executed directly.
        write_file(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
};

// Each way of leaving, from the menu itself or from one of its dialogs, must restore the frame and
// the mode, and none of them may write the file.
TEST_F(OptionsMenu, ClosesEveryWayWithTheScreenAsItWas)
{
    write_file(cfg(), std::string(NO_PROGRAMS) + "tab_size=8;\ncur_preset=1;\n");
    const std::vector<uint8_t> before = frame();
    const std::string ways[] = {
        CLOSE_BUTTON,
        "click 20 20 right\n",
        std::string(PRESETS_BUTTON) + "click 369 308\n",    // preset dialog, Cancel
        std::string(SETTINGS_BUTTON) + "click 425 312\n",   // settings editor, Cancel
        std::string(SETTINGS_BUTTON) + "key esc\n",
        "key esc\n",                                        // reads the file again
    };
    for (const std::string& way : ways) {
        // The screenshot is taken after the wait and before the closing input, so it shows the
        // menu while it is open.
        run("wait 1\nscreenshot open.pcx\n" + way);
        EXPECT_EQ(frame(), before) << way;
        EXPECT_EQ(plat_current_mode(), 0x101) << way;
        // While open: the menu and the pressed options button.
        Picture open = shot("open.pcx");
        const Picture& box = box_picture();
        int differ = 0;
        // The 161 by 91 block at (240,195) in the shot must match the block at (184,166) in
        // box_picture pixel for pixel, which fixes where the menu box is drawn.
        for (int y = 0; y < 91; y++)
            for (int x = 0; x < 161; x++)
                differ += open.at(240 + x, 195 + y) != box.at(184 + x, 166 + y);
        EXPECT_EQ(differ, 0) << way;
        int pressed = 0;
        // In rows 441 to 458 and columns 0 to 126, at least one pixel must differ from the frame
        // before, because the options button is drawn pressed; before is indexed row-major as y *
        // SCREEN_W + x.
        for (int y = 441; y < 459; y++)
            for (int x = 0; x < 127; x++)
                pressed += open.at(x, y) != before[y * SCREEN_W + x];
        EXPECT_GT(pressed, 0) << way;
    }
    // Even the Escape way, which reads the file again, leaves its bytes as they were written.
    EXPECT_EQ(read_file(cfg()), std::string(NO_PROGRAMS) + "tab_size=8;\ncur_preset=1;\n");
}

TEST_F(OptionsMenu, EscapeReadsTheFileAgainOnTheConsole)
{
    write_file(cfg(), std::string(NO_PROGRAMS) +
                          "tab_size=5;\nmouse_shape=6;\nFILETYPES:\ntxt=READ\n#\n");
    settings.SHELL = "was-here";
    settings.blank_time = 77;
    settings.tab_size = 8;
    // Stale entries, so the test can show the table is rebuilt rather than merged.
    settings.FileTypeTable = {0, 'x', 0, 'y', 0, 0xFF};
    const std::vector<uint8_t> before = frame();
    run("key esc\n");
    EXPECT_NE(console.find("Reading configuration file:\n1 FILETYPES\n"), std::string::npos) << console;
    EXPECT_EQ(settings.tab_size, 5);
    EXPECT_EQ(settings.blank_time, 77);     // not in the file: kept
    // SHELL takes whatever the file gives, and the value set before the run is dropped.
    EXPECT_EQ(settings.SHELL, "none");
    // txt=READ becomes 0,'t','x','t',0,'R','E','A','D',0, followed by the same closing 0xFF; the
    // old 'x' and 'y' entries are gone.
    EXPECT_EQ(settings.FileTypeTable, (TypeTable{0, 't', 'x', 't', 0, 'R', 'E', 'A', 'D', 0, 0xFF}));
    // What the screen layer takes from the configuration follows it.
    EXPECT_EQ(pointer_shape, 6);
    EXPECT_EQ(frame(), before);
    EXPECT_EQ(plat_current_mode(), 0x101);

    // A path the file no longer names becomes empty.
    write_file(cfg(), "tab_size=6;\n");
    settings.SHELL = "was-here";
    // The key wait returns a fixed key at once, so any wait for a key during this reread ends
    // without needing script input.
    config_key_wait = [] { return uint16_t(0x1C0D); };
    run("key esc\n");
    // This file no longer mentions SHELL, so the old value is cleared rather than kept.
    EXPECT_EQ(settings.SHELL, "");
    EXPECT_EQ(settings.tab_size, 6);
}

TEST_F(OptionsMenu, MissingFileWhenReadingAgain)
{
    settings.tab_size = 9;
    settings.TEXT_EDIT = "kept";
    const std::vector<uint8_t> before = frame();
    // The wait lets the failure message appear; key a then answers "Press any key".
    run("key esc\nwait 3\nkey a\n");
    // The console holds only the two failure lines, with no "Reading configuration file", and the
    // settings and screen stay as they were.
    EXPECT_EQ(console, "Can't open QMANAGER.CFG file!?\nPress any key...\n");
    EXPECT_EQ(settings.tab_size, 9);
    EXPECT_EQ(settings.TEXT_EDIT, "kept");
    EXPECT_EQ(frame(), before);
    EXPECT_EQ(plat_current_mode(), 0x101);
}

TEST_F(OptionsMenu, EditorChangesTheFileAndItIsReadAgain)
{
    write_file(cfg(), std::string(NO_PROGRAMS) + "tab_size=8;\n");
    // The editor gets the file as its only argument.
    settings.TEXT_EDIT = editor("[ $# -eq 1 ] || exit 1\nprintf 'tab_size=3;\\nmouse_shape=9;\\n' >> \"$1\"");
    settings.tab_size = 8;
    const std::vector<uint8_t> before = frame();
    run(EDIT_BUTTON);
    // The file now holds tab_size=8 and, after it, tab_size=3; the later line is the one that
    // takes effect.
    EXPECT_EQ(settings.tab_size, 3);
    EXPECT_EQ(pointer_shape, 9);
    // The program does not rewrite the file after the edit: only the editor's appended lines are
    // added.
    EXPECT_EQ(read_file(cfg()), std::string(NO_PROGRAMS) + "tab_size=8;\ntab_size=3;\nmouse_shape=9;\n");
    EXPECT_NE(console.find("Reading configuration file:"), std::string::npos);
    EXPECT_EQ(frame(), before);
    EXPECT_EQ(plat_current_mode(), 0x101);
}

// An edit that leaves no file to read: the messages, then lower-case d
// installs the defaults and any other key keeps what the program had.
TEST_F(OptionsMenu, FileGoneAfterTheEdit)
{
    // Only lower-case "d" installs the defaults. Upper-case D, typed as a character, and "o" both
    // keep the old values.
    const struct {
        const char* key;
        bool defaults;
    } cases[] = {{"d", true}, {"char D", false}, {"o", false}};
    for (auto c : cases) {
        // The file is written again on each pass, because the editor deletes it every time.
        write_file(cfg(), std::string(NO_PROGRAMS) + "tab_size=8;\n");
        const std::string removing_editor = editor("rm \"$1\"");
        settings.TEXT_EDIT = removing_editor;
        settings.tab_size = 7;
        settings.SHELL = "old-shell";
        settings.xspeed = 90;
        const std::vector<uint8_t> before = frame();
        // The wait lets the d/o question appear before the key answers it.
        run(std::string(EDIT_BUTTON) + "wait 2\nkey " + c.key + "\n");
        EXPECT_NE(console.find("\nCan't open QMANAGER.CFG file!\n"
                               "Configuration file must be in same dir with exe.\n"
                               "(In this case file can be still open. Or then this is BUG! :)\n"
                               "Use defaults or old configurations (d/o)?\n"),
                  std::string::npos)
            << c.key << ": " << console;
        if (c.defaults) {
            EXPECT_EQ(settings.tab_size, 4);
            EXPECT_EQ(settings.SHELL, "command.com");
            EXPECT_EQ(settings.TEXT_EDIT, "edit");
        } else {
            EXPECT_EQ(settings.tab_size, 7) << c.key;
            EXPECT_EQ(settings.SHELL, "old-shell") << c.key;
            EXPECT_EQ(settings.TEXT_EDIT, removing_editor) << c.key;
        }
        // The defaults do not set xspeed, so the old value survives even the "d" case.
        EXPECT_EQ(settings.xspeed, 90) << c.key;      // the defaults leave it
        EXPECT_EQ(frame(), before) << c.key;
        EXPECT_EQ(plat_current_mode(), 0x101) << c.key;
    }
}

TEST_F(OptionsMenu, MessagesOnTheStatusLine)
{
    const std::string file = std::string(NO_PROGRAMS) + "tab_size=8;\ncur_preset=1;\n";
    const struct {
        const char* what;
        bool file_there;
        bool tmp_blocked;       // the new file cannot be created
        std::string text_edit;
        std::string lines;
        const char* status;
    } cases[] = {
        {"no text editor", true, false, "none", EDIT_BUTTON,
         "Defined text editor not found! Edit options manually!"},
        {"text editor not there", true, false, "/no/such/editor", EDIT_BUTTON,
         "Defined text editor not found! Edit options manually!"},
        {"no file to edit", false, false, "sh", EDIT_BUTTON,
         "Configuration file QMANAGER.CFG not found!"},
        {"no file for the presets", false, false, "", PRESETS_BUTTON,
         "Can't open QMANAGER.CFG file!?"},
        {"no file for the settings", false, false, "", SETTINGS_BUTTON,
         "Can't open QMANAGER.CFG file!?"},
        {"presets not written", true, true, "", std::string(PRESETS_BUTTON) + "click 269 308\n",
         "Can't write QMANAGER.CFG file!"},
        {"settings not written", true, true, "", std::string(SETTINGS_BUTTON) + "click 214 312\n",
         "Can't write to QMANAGER.CFG file!"},
    };
    for (const auto& c : cases) {
        // Each case starts with neither the file nor the temporary file present, so one case's
        // leftovers cannot affect the next.
        fs::remove(cfg());
        fs::remove(dir.file("qmanager.tmp"));
        if (c.file_there)
            write_file(cfg(), file);
        // A folder named qmanager.tmp takes the temporary file's name, so creating it fails and
        // the write is refused.
        if (c.tmp_blocked)
            fs::create_directory(dir.file("qmanager.tmp"));
        settings.TEXT_EDIT = c.text_edit;
        run(c.lines);
        // The message is read from the status line of the live frame after the menu has closed.
        EXPECT_EQ(status_text(now()), c.status) << c.what;
        EXPECT_EQ(plat_current_mode(), 0x101) << c.what;
        if (c.file_there) {
            // Whether the write failed or was never tried, the file keeps exactly its original
            // bytes.
            EXPECT_EQ(read_file(cfg()), file) << c.what;
        }
    }
}

TEST_F(OptionsMenu, SavedSettingsAreReadAgain)
{
    write_file(cfg(), std::string(NO_PROGRAMS) + "tab_size=8;\nblank_time=120;\n");
    settings.tab_size = 8;
    // Settings, eight pages on to the tab size, 12, OK.
    std::string lines = SETTINGS_BUTTON;
    // Eight clicks on the page button move the settings editor on to the page with the tab size.
    for (int i = 0; i < 8; i++)
        lines += "click 447 287\n";
    // Click the field, erase with backspace, type 12, confirm with Enter, then press OK.
    lines += "click 349 288\nkey backspace\ntype 12\nkey enter\nclick 214 312\n";
    run(lines);
    EXPECT_EQ(settings.tab_size, 12);
    // OK writes the new value into the file, and the menu then reads the file again, as the
    // console text shows.
    EXPECT_NE(read_file(cfg()).find("tab_size=12;\n"), std::string::npos);
    EXPECT_NE(console.find("Reading configuration file:"), std::string::npos);
}

} // namespace
