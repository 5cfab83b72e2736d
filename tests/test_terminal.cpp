// The console's terminal: what programs draw shows in the cells and in a
// headless screenshot in the text-mode colours, the keys of the script reach
// them as a terminal sends them, the program's own lines share the screen,
// and closing the window while one runs ends it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/console_font.h"
#include "platform/terminal.h"
#include "screen/screen.h"
#include "support/qm_test.h"

namespace {

struct TerminalTest : ::testing::Test {
    TempDir dir;

    void SetUp() override
    {
        start_headless_platform();
        quiet();
        plat_set_mode(0x03);
    }
    void TearDown() override
    {
        quiet();
        plat_shutdown();
    }
    void quiet()
    {
        headless_set_script("", "");
        plat.close_requested = false;
        uint16_t w;
        while (plat_key_pop(w)) {
        }
    }
    void script(const std::string& lines)
    {
        headless_set_script(lines, dir.path);
        plat.close_requested = false;
    }
    static int run(const std::vector<std::string>& argv)
    {
        PlatProcess p;
        p.argv = argv;
        return plat_run_process(p);
    }
    Picture shot(const std::string& name)
    {
        Picture pic;
        EXPECT_TRUE(read_picture(dir.file(name), 640, 480, pic)) << name;
        return pic;
    }
    static std::string row(int y)
    {
        std::string text = plat_console_text();
        size_t pos = 0;
        for (int i = 0; i < y && pos != std::string::npos; ++i)
            pos = text.find('\n', pos) + 1;
        return text.substr(pos, text.find('\n', pos) - pos);
    }
};

// Where a console cell's pixels start in the picture.
int cell_x(int col) { return col * 8; }
int cell_y(int row) { return 40 + row * 16; }

// The colour indexes in one cell: the paper is the colour of its top-left
// pixel, the ink the first other colour.
std::pair<int, int> ink_and_paper(const Picture& p, int col, int row)
{
    int paper = p.at(cell_x(col), cell_y(row));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            if (p.at(cell_x(col) + x, cell_y(row) + y) != paper)
                return {p.at(cell_x(col) + x, cell_y(row) + y), paper};
    return {-1, paper};
}

// `n` cells of text from (col, row) on, each cell's pixels matched against
// the glyphs the console draws printable ASCII with; '?' for no match.
std::string console_text(const Picture& p, int col, int row, int n, int paper)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        CellGlyph cell{};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                if (p.at(cell_x(col + i) + x, cell_y(row) + y) != paper)
                    cell[y] |= uint8_t(0x80 >> x);
        char found = '?';
        for (char c = ' '; c < 127; ++c)
            if (console_glyphs()[console_glyph_of(char32_t(c))] == cell) {
                found = c;
                break;
            }
        text += found;
    }
    return text;
}

TEST_F(TerminalTest, DrawingWithCursorAddressingAndColoursShowsInTheScreenshot)
{
    script("wait 1\nscreenshot draw.pcx\nkey enter\nwait 20\n");
    EXPECT_EQ(run({QM_PROBE, "--draw"}), 0);
    Picture p = shot("draw.pcx");
    // Red on blue at row 3, column 10 (counted from 1).
    EXPECT_EQ(console_text(p, 9, 2, 3, 1), "RED");
    EXPECT_EQ(ink_and_paper(p, 9, 2), std::make_pair(4, 1));
    // Bold yellow: the bright colour.
    EXPECT_EQ(console_text(p, 0, 4, 6, 0), "BRIGHT");
    EXPECT_EQ(ink_and_paper(p, 0, 4).first, 14);
    // Reverse video in the very last cell, which did not scroll the screen.
    EXPECT_EQ(console_text(p, 79, 24, 1, 7), "Z");
    EXPECT_EQ(ink_and_paper(p, 79, 24), std::make_pair(0, 7));
    EXPECT_EQ(console_text(p, 0, 9, 5, 0), "ready");
    // The palette is the 16 text-mode colours.
    const uint8_t red[3] = {0xAA, 0, 0}, yellow[3] = {0xFF, 0xFF, 0x55};
    EXPECT_EQ(std::vector<uint8_t>(p.palette + 12, p.palette + 15), std::vector<uint8_t>(red, red + 3));
    EXPECT_EQ(std::vector<uint8_t>(p.palette + 42, p.palette + 45),
              std::vector<uint8_t>(yellow, yellow + 3));
    // The key the script gave reached the program.
    EXPECT_NE(plat_console_text().find("keys: 0d"), std::string::npos) << plat_console_text();
}

TEST_F(TerminalTest, ScriptKeysReachTheProgramAsATerminalSendsThem)
{
    // x, grey Up, Backspace, Ctrl+C (raw: no signal), F1, Alt+X, é.
    script("wait 1\ntype x\nkey up\nkey backspace\nkey 0x2E03\nkey f1\nkey 0x2D00\nkey 0x1282\nwait 20\n");
    EXPECT_EQ(run({QM_PROBE, "--keys", "13"}), 0);
    EXPECT_NE(plat_console_text().find("keys: 78 1b 5b 41 7f 03 1b 4f 50 1b 78 c3 a9"), std::string::npos)
        << plat_console_text();
}

TEST_F(TerminalTest, KeyWordsBecomeTerminalBytesInTheEmulatorsModes)
{
    struct Case {
        uint16_t word;
        std::string bytes;
    } cases[] = {
        {0x1E61, "a"}, {0x1E41, "A"}, {0x1C0D, "\r"}, {0xE00D, "\r"}, {0x0E08, "\x7f"},
        {0x011B, "\x1b"}, {0x0F09, "\t"}, {0x0F00, "\x1b[Z"}, {0x1E01, "\x01"}, {0x2E03, "\x03"},
        {0x48E0, "\x1b[A"}, {0x4800, "\x1b[A"}, {0x4BE0, "\x1b[D"}, {0x47E0, "\x1b[H"},
        {0x4FE0, "\x1b[F"}, {0x49E0, "\x1b[5~"}, {0x51E0, "\x1b[6~"}, {0x53E0, "\x1b[3~"},
        {0x52E0, "\x1b[2~"}, {0x3B00, "\x1bOP"}, {0x3F00, "\x1b[15~"}, {0x4400, "\x1b[21~"},
        {0x8500, "\x1b[23~"}, {0x8600, "\x1b[24~"}, {0x5400, "\x1b[1;2P"}, {0x73E0, "\x1b[1;5D"},
        {0x1E00, "\x1b" "a"}, {0x7800, "\x1b" "1"}, {0x0300, std::string(1, '\0')},
        {0x8A84, "\xc3\xa4"}, {0x0000, ""},
    };
    term_reset();
    for (const Case& c : cases)
        EXPECT_EQ(term_key_bytes(c.word), c.bytes) << std::hex << c.word;
    // Application cursor keys, as full-screen programs ask for them.
    term_feed("\x1b[?1h", 5);
    EXPECT_EQ(term_key_bytes(0x48E0), "\x1bOA");
    EXPECT_EQ(term_key_bytes(0x47E0), "\x1bOH");
    term_reset();
    EXPECT_EQ(term_key_bytes(0x48E0), "\x1b[A");
}

TEST_F(TerminalTest, ColoursBecomeTextModeAttributes)
{
    struct Case {
        int fg, bg;
        bool bold, reverse;
        uint8_t attr;
    } cases[] = {
        {-1, -1, false, false, 0x07}, {-1, -1, true, false, 0x0F}, {1, -1, false, false, 0x04},
        {4, -1, false, false, 0x01}, {3, 6, false, false, 0x36}, {9, -1, false, false, 0x0C},
        {1, -1, true, false, 0x0C}, {9, 0, true, false, 0x0C}, {2, 4, false, true, 0x21},
        {-1, -1, false, true, 0x70}, {196, -1, false, false, 0x04}, {196, -1, true, false, 0x04},
        {231, 16, false, false, 0x0F}, {244, -1, false, false, 0x07}, {21, -1, false, false, 0x01},
    };
    for (const Case& c : cases)
        EXPECT_EQ(term_attribute(c.fg, c.bg, c.bold, c.reverse), c.attr)
            << c.fg << " " << c.bg << " " << c.bold << c.reverse;
    // A colour given as red, green, blue takes the nearest text colour.
    term_reset();
    const char rgb[] = "\x1b[38;2;250;250;80;48;2;0;0;160mY";
    term_feed(rgb, sizeof rgb - 1);
    EXPECT_EQ(plat.console[0][0], 'Y');
    EXPECT_EQ(plat.console_attr[0][0], 0x1E);
}

TEST_F(TerminalTest, ProgramLinesAndProgramOutputShareTheScreen)
{
    plat_console_write("Type EXIT to return.\n\n");
    EXPECT_EQ(run({QM_PROBE, "--env"}), 0);
    plat_console_write("Press any key...\n");
    // Our own text never drives the emulator: control codes are dropped.
    plat_console_write("a\x1b[2Jb \x82\n");
    EXPECT_EQ(row(0), "Type EXIT to return.");
    EXPECT_EQ(row(2), "TERM=" + std::string(TERM_TYPE) + " tty=1 size=80x25 session=1");
    EXPECT_EQ(row(3), "Press any key...");
    EXPECT_EQ(row(4), "a[2Jb \x82");
    EXPECT_EQ(plat.cur_x, 0);
    EXPECT_EQ(plat.cur_y, 5);
    // Setting the text mode again clears it.
    plat_set_mode(0x03);
    EXPECT_EQ(plat_console_text(), std::string(25, '\n'));
}

TEST_F(TerminalTest, ClosingTheWindowHangsTheProgramUp)
{
    std::string mark = dir.file("hup");
    script("wait 2\nclose\n");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run({QM_PROBE, "--hangup", mark}), 0);     // it ends itself on the hangup
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(read_file(mark), "hup\n");
    EXPECT_TRUE(plat_close_requested());
}

TEST_F(TerminalTest, AProgramIgnoringTheHangupIsKilledAfterAGrace)
{
    script("wait 1\nclose\n");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run({QM_PROBE, "--stubborn"}), 128 + SIGKILL);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::seconds(6));
}

TEST_F(TerminalTest, AFloodingProgramDoesNotStopTheScript)
{
    // The flood also goes to standard output: keep it out of the test log.
    fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    script("wait 3\nscreenshot flood.pcx\nclose\n");
    auto start = std::chrono::steady_clock::now();
    int status = run({QM_PROBE, "--flood"});
    auto took = std::chrono::steady_clock::now() - start;
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    EXPECT_EQ(status, 128 + SIGHUP);
    EXPECT_LT(took, std::chrono::seconds(5));
    Picture p = shot("flood.pcx");
    EXPECT_EQ(console_text(p, 0, 0, 11, 0), "flood line ");
}

}  // namespace
