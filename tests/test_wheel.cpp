// The mouse wheel: it scrolls the panel under the pointer three rows a
// notch, the reader three lines, the drive dialog's list a row, and a
// program in the terminal gets it as the terminal's mouse report when it
// asked for them, else as Up and Down keys.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/backend.h"
#include "platform/sdl_frame.h"
#include "platform/terminal.h"
#include "screen/screen.h"
#include "support/qm_test.h"

namespace fs = std::filesystem;

namespace {

constexpr int PANEL_PAPER = 21, PAPER = 32;

struct WheelE2E : ::testing::Test {
    TempDir dir;
    std::string c = dir.file("c");

    WheelE2E() { fs::create_directories(c); }

    RunResult run(const std::string& script, std::vector<std::string> options = {})
    {
        char cwd[PATH_MAX];
        std::string saved = getcwd(cwd, sizeof cwd) ? cwd : "/";
        EXPECT_EQ(chdir(c.c_str()), 0);
        options.insert(options.begin(), {"--drive", "C=" + c + ",label=HOMEDISK"});
        RunResult r = run_program(dir.path, script, options);
        EXPECT_EQ(chdir(saved.c_str()), 0);
        EXPECT_EQ(r.status, 0) << r.output;
        return r;
    }
    Picture shot(const std::string& name)
    {
        Picture p;
        EXPECT_TRUE(read_picture(dir.file(name), 640, 480, p)) << name;
        return p;
    }
    static std::string first_name(const Picture& s, int side)
    {
        return read_text(s, side == 1 ? 4 : 339, 52, 3, PANEL_PAPER);
    }
};

// Enough passes for a smooth scroll of many rows to end before a screenshot.
const std::string SETTLE = "wait 120\n";

}  // namespace

TEST_F(WheelE2E, PanelUnderThePointerScrollsThreeRowsANotch)
{
    for (int i = 0; i < 60; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d", i);
        write_file(c + "/" + name, "x");
    }
    // 60 entries, 25 on view: the last top row is f35.
    struct Step {
        const char* lines;
        const char* left;
        const char* right;
    } steps[] = {
        {"goto 40 150\nwheel down\n", "f03", "f00"},
        {"wheel down 2\n", "f09", "f00"},
        {"wheel up\n", "f06", "f00"},
        {"goto 400 150\nwheel down 4\n", "f06", "f12"},
        {"goto 299 200\nwheel down 10\n", "f35", "f12"},     // the track; stops at the end
        {"goto 320 150\nwheel up\n", "f35", "f12"},          // between the panels: nothing
        {"goto 40 340\nwheel up 100\n", "f00", "f12"},
    };
    std::string script;
    for (size_t i = 0; i < std::size(steps); ++i)
        script += std::string(steps[i].lines) + SETTLE + "screenshot s" + std::to_string(i) + ".pcx\n";
    run(script);
    for (size_t i = 0; i < std::size(steps); ++i) {
        Picture s = shot("s" + std::to_string(i) + ".pcx");
        EXPECT_EQ(first_name(s, 1), steps[i].left) << steps[i].lines;
        EXPECT_EQ(first_name(s, 2), steps[i].right) << steps[i].lines;
    }
}

TEST_F(WheelE2E, ReaderScrollsThreeLinesANotchWithinTheText)
{
    std::string text;
    for (int i = 1; i <= 100; i++)
        text += "line " + std::to_string(i) + "\n";
    write_file(c + "/a.txt", text);
    struct Step {
        const char* lines;
        const char* position;
        const char* top;
    } steps[] = {
        {"wheel down 2\n", "Position: 6/100 ", "line 7"},
        {"wheel up\n", "Position: 3/100 ", "line 4"},
        {"wheel up 5\n", "Position: 0/100 ", "line 1"},      // stops at the first line
        {"wheel down 100\n", "Position: 66/100", "line 67"},  // and at the last page
    };
    std::string script = "click 40 57\nwait 1\nclick 40 57\nwait 2\ngoto 320 200\n";
    for (size_t i = 0; i < std::size(steps); ++i)
        script += std::string(steps[i].lines) + SETTLE + "screenshot r" + std::to_string(i) + ".pcx\n";
    run(script);
    for (size_t i = 0; i < std::size(steps); ++i) {
        Picture s = shot("r" + std::to_string(i) + ".pcx");
        std::string top = read_text(s, 5, 23, 8, PANEL_PAPER);
        top.resize(top.find_last_not_of(' ') + 1);
        EXPECT_EQ(top, steps[i].top) << steps[i].lines;
        EXPECT_EQ(read_text(s, 272, 444, 16, PAPER), steps[i].position) << steps[i].lines;
    }
}

TEST_F(WheelE2E, DriveDialogListScrollsARowANotch)
{
    std::vector<std::string> options;
    for (char letter : {'D', 'E', 'F', 'G', 'H'}) {
        const std::string folder = dir.file(std::string(1, letter));
        fs::create_directories(folder);
        options.insert(options.end(), {"--drive", std::string(1, letter) + "=" + folder + ",label=DISK" + letter});
    }
    // A: .. H: are eight drives, five on view, C: current: the list starts at A:.
    struct Step {
        const char* lines;
        const char* first;
    } steps[] = {
        {"goto 300 240\nwheel down\n", "B: Drive B     "},
        {"goto 300 260\nwheel down 5\n", "D: DISKD       "},   // three is as far as it goes
        {"goto 255 215\nwheel up\n", "C: HOMEDISK    "},    // over the up arrow
        {"goto 100 100\nwheel up\n", "C: HOMEDISK    "},    // outside the list: nothing
    };
    std::string script = "click 320 350\nwait 2\n";
    for (size_t i = 0; i < std::size(steps); ++i)
        script += std::string(steps[i].lines) + "wait 3\ngoto 300 300\nwait 2\nscreenshot d" + std::to_string(i) + ".pcx\n";
    run(script, options);
    for (size_t i = 0; i < std::size(steps); ++i) {
        Picture s = shot("d" + std::to_string(i) + ".pcx");
        EXPECT_EQ(read_text(s, 278, 211, 15, 0), steps[i].first) << steps[i].lines;
    }
}

namespace {

struct TerminalWheel : ::testing::Test {
    TempDir dir;

    void SetUp() override
    {
        start_headless_platform();
        plat_set_mode(0x03);
    }
    void TearDown() override
    {
        headless_set_script("", "");
        plat.close_requested = false;
        plat_shutdown();
    }
};

// The screen pixel inside a console cell (column and row counted from 0).
int pixel_x(int col) { return col * CELL_W + CELL_W / 2; }
int pixel_y(int row) { return CON_TOP + row * CELL_H + CELL_H / 2; }

}  // namespace

TEST_F(TerminalWheel, NotchesBecomeMouseReportsOrCursorKeys)
{
    const std::string up3 = "\x1b[A\x1b[A\x1b[A", down3 = "\x1b[B\x1b[B\x1b[B";
    struct Case {
        const char* modes;          // what the program sent before
        int notches, col, row;
        std::string bytes;
    } cases[] = {
        {"", 1, 0, 0, up3},
        {"", -2, 5, 5, down3 + down3},
        {"\x1b[?1h", 1, 0, 0, "\x1bOA\x1bOA\x1bOA"},                 // application cursor keys
        {"\x1b[?1000h", 1, 0, 0, "\x1b[M`!!"},                       // X10 form: 32+64, col 1, row 1
        {"\x1b[?1000h", -1, 9, 3, "\x1b[Ma*$"},
        {"\x1b[?1000h\x1b[?1006h", -2, 9, 3, "\x1b[<65;10;4M\x1b[<65;10;4M"},
        {"\x1b[?1002h\x1b[?1006h", 1, 79, 24, "\x1b[<64;80;25M"},   // drag reports ask for it too
        {"\x1b[?1000h\x1b[?1000l", 1, 0, 0, up3},                    // asked, then no more
    };
    for (const Case& c : cases) {
        term_reset();
        term_feed(c.modes, std::strlen(c.modes));
        EXPECT_EQ(term_wheel_bytes(c.notches, pixel_x(c.col), pixel_y(c.row)), c.bytes)
            << "after \"" << c.modes + (c.modes[0] ? 1 : 0) << "\" " << c.notches;
    }
    // A new text screen forgets what the last program asked for.
    term_feed("\x1b[?1000h", 8);
    plat_set_mode(0x03);
    EXPECT_EQ(term_wheel_bytes(1, 0, 0), up3);
}

TEST_F(TerminalWheel, ScriptWheelReachesTheRunningProgram)
{
    struct Case {
        const char* mode;
        const char* expected;
    } cases[] = {
        {"--keys", "keys: 1b 5b 42 1b 5b 42 1b 5b 42"},
        {"--mouse", "keys: 1b 5b 3c 36 35 3b 31 30 3b 34 4d"},     // ESC [ < 6 5 ; 1 0 ; 4 M
    };
    for (const Case& c : cases) {
        const int bytes = static_cast<int>((std::strlen(c.expected) - 5) / 3);
        headless_set_script("goto " + std::to_string(pixel_x(9)) + " " + std::to_string(pixel_y(3)) +
                                "\nwait 1\nwheel down\nwait 100\n",
                            dir.path);
        plat.close_requested = false;
        plat_set_mode(0x03);
        PlatProcess p;
        p.argv = {QM_PROBE, c.mode, std::to_string(bytes)};
        EXPECT_EQ(plat_run_process(p), 0);
        EXPECT_NE(plat_console_text().find(c.expected), std::string::npos) << c.mode << "\n"
                                                                              << plat_console_text();
    }
}
