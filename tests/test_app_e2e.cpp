// The whole program, headless, driven by scripts: start-up, the status line,
// the boxes of the main screen, leaving, the fatal paths.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "screen/layout.h"
#include "support/qm_test.h"

namespace fs = std::filesystem;

namespace {

// The status lines as status_text returns them: fixed columns, with the run mode at the right.
const std::string WELCOME_WIN95 =
    "Welcome to Quenzor Manager v1.3!                       Run mode: Win95";
const std::string READY_WIN95 =
    "Status: Ready                                          Run mode: Win95";
const std::string FAREWELL = "Thank You for using Quenzor Manager.";

// Each test gets a fresh folder that is both the script's folder and, through its c subfolder,
// drive C:.
struct AppTest : ::testing::Test {
    TempDir dir;
    Picture shot(const std::string& name)
    {
        // A missing screenshot fails the test without stopping it and returns an empty picture,
        // whose status text reads as empty.
        Picture p;
        EXPECT_TRUE(read_picture(dir.file(name), 640, 480, p)) << name;
        return p;
    }
    // Whether the screen rectangle shows the picture's rectangle unchanged.
    static bool shows(const Picture& s, int x, int y, const Picture& pic, int px, int py, int w, int h)
    {
        // Compares palette indices, not colours, so both pictures must use the same palette.
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                if (s.at(x + c, y + r) != pic.at(px + c, py + r))
                    return false;
        return true;
    }
    // A program folder with the pictures but without a configuration.
    std::string bare_program_dir(bool with_box_picture = true)
    {
        // Without QMANAGER.CFG the program asks whether to use defaults; leaving out qmdata2.dat
        // drives the missing data file path.
        std::string p = dir.file("prog");
        fs::create_directories(p);
        for (const char* f : {"qmdata1.dat", "qmdata2.dat", "qmdata3.dat"}) {
            if (!with_box_picture && std::string(f) == "qmdata2.dat")
                continue;
            fs::copy_file(std::string(QM_BIN_DIR) + "/" + f, p + "/" + f);
        }
        return p;
    }
    // The programs built beside qmanager that the shipped configuration
    // names, so that its start-up check finds them all.
    void add_helper_programs(const std::string& p)
    {
        // copy_file throws when the target already exists, so each call needs a folder without
        // these files.
        for (const char* f : {"qmzip", "qmunzip", "qmarj", "qmrar", "qmlha", "qmlabel", "qmformat"})
            fs::copy_file(std::string(QM_BIN_DIR) + "/" + f, p + "/" + f);
    }
};

TEST_F(AppTest, WelcomeLineThenReadyLineOnTime)
{
    // Three shots pin the change: the welcome line is up at a, the line is blank at b after 266
    // more, and the ready line is there two later at c.
    RunResult r = run_program(dir.path, "goto 320 200\nwait 2\nscreenshot a.pcx\n"
                                         "wait 266\nscreenshot b.pcx\nwait 2\nscreenshot c.pcx\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(status_text(shot("a.pcx")), WELCOME_WIN95);
    EXPECT_EQ(status_text(shot("b.pcx")), "");
    EXPECT_EQ(status_text(shot("c.pcx")), READY_WIN95);
    EXPECT_NE(r.output.find(FAREWELL), std::string::npos);
}

TEST_F(AppTest, AboutBoxShowsAndRestores)
{
    // The click at (600, 5) is on the About button (594, 0, 46x17). The box comes from the box
    // picture at (392, 0) and the button from its pressed look at (6, 77) in the main picture;
    // after a click the box area must equal the first shot and the button its own place in the
    // main picture.
    RunResult r = run_program(dir.path, "goto 320 400\nwait 2\nscreenshot before.pcx\n"
                                         "click 600 5\nwait 2\ngoto 320 400\nwait 1\nscreenshot about.pcx\n"
                                         "click 320 400\nwait 3\nscreenshot after.pcx\n");
    EXPECT_EQ(r.status, 0) << r.output;
    Picture about = shot("about.pcx");
    EXPECT_TRUE(shows(about, 196, 142, box_picture(), 392, 0, 248, 180));
    EXPECT_TRUE(shows(about, 594, 0, main_picture(), 6, 77, 46, 17));
    EXPECT_EQ(status_text(about), "Remember to read README file!");
    Picture before = shot("before.pcx"), after = shot("after.pcx");
    EXPECT_TRUE(shows(after, 196, 142, before, 196, 142, 248, 180));
    EXPECT_TRUE(shows(after, 594, 0, main_picture(), 594, 0, 46, 17));
    EXPECT_EQ(status_text(after), "");
}

TEST_F(AppTest, KeyHelpAndFreeMemory)
{
    // F7's help box is drawn in two parts from the box picture, 92 rows from (417, 212) and 27
    // from (417, 400), so the restore check after Esc covers 92 + 27 = 119 rows. "Free memory: "
    // is 13 characters, so substr(13) starts at the number, and stoull stops at the blank before
    // "bytes".
    RunResult r = run_program(dir.path, "goto 600 450\nwait 2\nscreenshot before.pcx\nkey f7\n"
                                         "wait 2\nscreenshot help.pcx\nkey esc\nwait 2\n"
                                         "screenshot after.pcx\nkey f6\nwait 2\nscreenshot mem.pcx\n");
    EXPECT_EQ(r.status, 0) << r.output;
    Picture help = shot("help.pcx");
    EXPECT_TRUE(shows(help, 215, 146, box_picture(), 417, 212, 210, 92));
    EXPECT_TRUE(shows(help, 215, 238, box_picture(), 417, 400, 210, 27));
    EXPECT_TRUE(shows(shot("after.pcx"), 215, 146, shot("before.pcx"), 215, 146, 210, 119));
    std::string mem = status_text(shot("mem.pcx"));
    EXPECT_EQ(mem.rfind("Free memory: ", 0), 0u) << mem;
    EXPECT_EQ(mem.substr(mem.size() - 6), " bytes");
    EXPECT_GT(std::stoull(mem.substr(13)), 1000000ull);
}

TEST_F(AppTest, SmoothMouseToggleMessages)
{
    // The first Shift-F7 must say OFF, so the test also requires smooth mouse to start on.
    RunResult r = run_program(dir.path, "key shift-f7\nwait 2\nscreenshot off.pcx\n"
                                         "key shift-f7\nwait 2\nscreenshot on.pcx\n");
    EXPECT_EQ(status_text(shot("off.pcx")), "Smooth mouse OFF");
    EXPECT_EQ(status_text(shot("on.pcx")), "Smooth mouse ON");
}

TEST_F(AppTest, ExitButtonAndCloseBoxEndNormally)
{
    // The exit button at (60, 468), the close box at (5, 5) and a window close request: each is a
    // separate run in the same folder and must end with status 0 and the farewell.
    for (const char* script : {"wait 2\nclick 60 468\nwait 5\n", "wait 2\nclick 5 5\nwait 5\n",
                               "wait 2\nclose\n"}) {
        RunResult r = run_program(dir.path, script);
        EXPECT_EQ(r.status, 0) << script << r.output;
        EXPECT_NE(r.output.find(FAREWELL), std::string::npos) << script;
    }
}

TEST_F(AppTest, ShiftF5WritesTheFrame)
{
    // Shift-F5 writes qm.pcx to the root of C:, which run_program maps to dir/c; it must match the
    // screenshot in both pixels and palette.
    RunResult r = run_program(dir.path, "goto 200 200\nwait 2\nkey shift-f5\nwait 1\nscreenshot frame.pcx\n");
    EXPECT_EQ(r.status, 0) << r.output;
    Picture saved, frame = shot("frame.pcx");
    ASSERT_TRUE(read_picture(dir.file("c/qm.pcx"), 640, 480, saved));
    EXPECT_EQ(saved.pixels, frame.pixels);
    EXPECT_EQ(0, std::memcmp(saved.palette, frame.palette, 768));
}

TEST_F(AppTest, MissingConfigurationAsksForDefaults)
{
    std::string prog = bare_program_dir();
    // Answering N ends the program before "Initializing" and without the farewell.
    RunResult no = run_program(dir.path, "key n\n", {"--program-dir", prog});
    EXPECT_NE(no.output.find("Can't open QMANAGER.CFG file!!!\n"
                             "Configuration file must be in same directory with exe.\n"
                             "We can try to continue anyway...\n"
                             "Use defaults (Y/N)?\n"),
              std::string::npos)
        << no.output;
    EXPECT_EQ(no.output.find("Initializing"), std::string::npos);
    EXPECT_EQ(no.output.find(FAREWELL), std::string::npos);

    RunResult yes = run_program(dir.path, "key char Y\nwait 3\nscreenshot d.pcx\n", {"--program-dir", prog});
    EXPECT_EQ(yes.status, 0) << yes.output;
    EXPECT_NE(yes.output.find("No support for long filenames.\nInitializing...\n"), std::string::npos);
    // With defaults the run mode reads MS-Dos, one character longer than Win95, so the padding
    // before it is one blank shorter.
    EXPECT_EQ(status_text(shot("d.pcx")),
              "Welcome to Quenzor Manager v1.3!                      Run mode: MS-Dos");
}

TEST_F(AppTest, FatalErrorsBeforeTheLoop)
{
    // Each case fakes missing hardware through options; its message must appear and the program
    // must end without the farewell.
    struct Case {
        std::vector<std::string> options;
        const char* first_line;
    } cases[] = {
        {{"--no-mouse", "--video-kb", "0"}, "Mouse required! If your mouse is connected, run it's mouse drivers.\n"},
        {{"--video-kb", "256"}, "VESA v1.2 compatible SVGA card required. (Min. 512KB video memory) \n"},
        {{"--video-kb", "512", "--no-vesa-mode"}, "VESA mode 640x480 with 256 colors not supported.\n"},
    };
    for (const Case& c : cases) {
        RunResult r = run_program(dir.path, "wait 5\n", c.options);
        EXPECT_NE(r.output.find(c.first_line), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(FAREWELL), std::string::npos);
    }
    std::string prog = bare_program_dir(false);
    // No configuration and no qmdata2.dat: after Y for defaults, the missing data file stops the
    // start.
    RunResult r = run_program(dir.path, "key char y\nwait 5\n", {"--program-dir", prog});
    EXPECT_NE(r.output.find("Required data file not found!\n"
                            "All data files (.DAT) should be in the same directory with EXE.\n"),
              std::string::npos)
        << r.output;
}

// Settings at the ends of what the file can say: the program starts, runs
// its passes and leaves normally (under the sanitizers too, where any
// overflow or an allocation for two thousand million records would stop it).
TEST_F(AppTest, ExtremeSettingsStartAndRun)
{
    // The two rounds append the largest values, then a value beyond 64 bits and the smallest
    // 32-bit values, to the shipped configuration.
    const std::string shipped = read_file(std::string(QM_BIN_DIR) + "/QMANAGER.CFG");
    for (const char* values : {"status_delay=2147483647;\nblank_time=2147483647;\nmax_dir_size=2147483647;\n",
                               "max_dir_size=99999999999999999999;\nblank_time=-2147483648;\n"
                               "status_delay=-2147483648;\n"}) {
        SCOPED_TRACE(values);
        std::string prog = bare_program_dir();
        add_helper_programs(prog);
        write_file(prog + "/QMANAGER.CFG", shipped + values);
        RunResult r = run_program(dir.path, "goto 320 200\nwait 2\nscreenshot a.pcx\nkey f8\nwait 300\n"
                                            "click 60 468\nwait 5\n",
                                  {"--program-dir", prog});
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(status_text(shot("a.pcx")), WELCOME_WIN95);
        EXPECT_NE(r.output.find(FAREWELL), std::string::npos) << r.output;
        // Removed because the next round's bare_program_dir copies into the same prog folder, and
        // copy_file throws on a file that already exists.
        fs::remove_all(prog);
    }
}

TEST_F(AppTest, WithoutADisplayOrAScript)
{
    // The display variables are removed, so no window can open. With no options the program ends
    // with status 1; --headless or --script alone ends with status 2 and names --headless; no case
    // reaches the configuration.
    struct Case {
        std::vector<std::string> options;
        int status;
        const char* says;
    } cases[] = {
        {{}, 1, "qmanager: cannot open a window: no display (use --headless)\n"},
        {{"--headless"}, 2, "--headless"},
        {{"--script", "x"}, 2, "--headless"},
    };
    for (const Case& c : cases) {
        RunResult r = run_bare(dir.path, c.options, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Reading configuration"), std::string::npos) << r.output;
    }
    RunResult r = run_bare(dir.path, {"--headless"});
    EXPECT_NE(r.output.find("needs a script"), std::string::npos) << r.output;
}

// A folder on the command line (as a desktop hands one over) opens in the
// left panel; the right one starts where it always does. A name that is no
// folder is a bad argument.
TEST_F(AppTest, FolderArgumentOpensInTheLeftPanel)
{
    fs::create_directories(dir.file("c/sub"));
    write_file(dir.file("c/file.txt"), "");
    // "D=" maps no drive D:, and the folder given last is the one the left panel opens. Each
    // header is read on paper 0 at the layout's positions for panels 1 and 2.
    RunResult r = run_program(dir.path, "wait 2\nscreenshot a.pcx\n", {"--drive", "D=", dir.file("c/sub")});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_text(shot("a.pcx"), HEADER_TEXT_X[1], HEADER_TEXT_Y, 5, 0), "C:SUB");
    EXPECT_EQ(read_text(shot("a.pcx"), HEADER_TEXT_X[2], HEADER_TEXT_Y, 3, 0), "C: ");

    for (const std::string& bad : {dir.file("c/file.txt"), dir.file("c/missing")}) {
        // A plain file and a missing path are both refused with status 2, and the message names
        // the argument.
        RunResult b = run_bare(dir.path, {"--headless", "--script", dir.file("script.txt"), bad});
        EXPECT_EQ(b.status, 2) << b.output;
        EXPECT_NE(b.output.find("qmanager: not a folder: " + bad), std::string::npos) << b.output;
    }
}

// Two click lines in a row are a double click, as a user's two quick clicks
// are; the screenshots land beside the script wherever the program went.
TEST_F(AppTest, ScriptClicksTwiceForADoubleClick)
{
    fs::create_directories(dir.file("c/sub"));
    // Without D: the start is C:\, whose first row is SUB.
    RunResult r = run_program(dir.path, "wait 2\nclick 60 58\nclick 60 58\nwait 3\nscreenshot in.pcx\n",
                              {"--drive", "D="});
    EXPECT_EQ(r.status, 0) << r.output;
    // The double click at (60, 58) enters SUB, so the header at (9, 21) reads C:SUB.
    EXPECT_EQ(read_text(shot("in.pcx"), 9, 21, 5, 0), "C:SUB");
}

TEST_F(AppTest, ScriptWaitOutOfRangeIsAnError)
{
    RunResult r = run_program(dir.path, "wait -1\nwait 2147483648\nwait 99999999999999999999\nwait x\n"
                                        "wait 2 3\nwait 0\nwait 2\nscreenshot a.pcx\n");
    EXPECT_EQ(r.status, 0) << r.output;
    for (int line = 1; line <= 5; line++)
        EXPECT_NE(r.output.find("script line " + std::to_string(line) + ": wait needs a number"),
                  std::string::npos)
            << line << r.output;
    EXPECT_EQ(r.output.find("script line 6"), std::string::npos) << r.output;
    EXPECT_EQ(status_text(shot("a.pcx")), WELCOME_WIN95);
}

} // namespace

