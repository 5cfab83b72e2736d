// Drawing primitives, text and pointer arithmetic on the in-memory frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/settings.h"
#include "platform/backend.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

// The frame is filled with colour 7 before each test, so any pixel that is not 7 was written by
// the code under test. MainPicture and text_strip point into zeroed buffers owned by the fixture,
// and TearDown sets them back to null because the vectors are freed with the fixture.
struct ScreenTest : ::testing::Test {
    std::vector<uint8_t> main_pic = std::vector<uint8_t>(SCREEN_BYTES, 0);
    std::vector<uint8_t> strip = std::vector<uint8_t>(SCREEN_W * 48, 0);
    void SetUp() override
    {
        std::memset(screen, 7, sizeof screen);
        MainPicture = main_pic.data();
        text_strip = strip.data();
    }
    void TearDown() override
    {
        MainPicture = nullptr;
        text_strip = nullptr;
    }
    // Counts pixels of one colour over the whole frame. Tests use it to measure how much a call
    // wrote against the background of 7.
    int count(uint8_t colour) const
    {
        int n = 0;
        for (uint8_t p : screen)
            n += p == colour;
        return n;
    }
};

TEST_F(ScreenTest, FillRectClipsAtRightAndBottom)
{
    // Case {630,470,20,20} is cut to 10x10 = 100 pixels. A start at x 640 or y 480, or a zero
    // width, draws nothing. {10,10,3,4} draws 12 pixels, and the last pixel (639,479) draws
    // exactly 1.
    struct Case {
        int x, y, w, h, pixels;
    } cases[] = {
        {630, 470, 20, 20, 100}, {640, 0, 5, 5, 0},   {0, 480, 5, 5, 0},
        {0, 0, 0, 5, 0},         {10, 10, 3, 4, 12},  {639, 479, 1, 1, 1},
    };
    for (const Case& c : cases) {
        std::memset(screen, 7, sizeof screen);
        fill_rect(c.x, c.y, c.w, c.h, 9);
        EXPECT_EQ(count(9), c.pixels) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

// Every operation that writes the frame marks what it wrote, cut as it cut
// the drawing, so the window need look at nothing else; reading marks nothing.
TEST_F(ScreenTest, DrawingMarksWhatItWrote)
{
    // Static so that the capture-free lambdas below can reach it and still convert to plain
    // function pointers.
    static uint8_t block[17 * 17] = {};
    struct Case {
        const char* what;
        void (*draw)();
        // The marked rectangle has exclusive ends: fill(10,20,30,4) gives {10,20,40,24}. An empty
        // FrameRect{} means nothing may be marked. The "two" case expects the bounding box of both
        // fills, {10,10,101,201}.
        FrameRect marked;
    } cases[] = {
        {"fill", [] { fill_rect(10, 20, 30, 4, 9); }, {10, 20, 40, 24}},
        {"fill cut", [] { fill_rect(630, 470, 20, 20, 9); }, {630, 470, 640, 480}},
        {"fill outside", [] { fill_rect(640, 0, 5, 5, 9); }, {}},
        {"block", [] { put_block(block, 3, 4, 5, 6, 17); }, {3, 4, 8, 10}},
        {"sprite", [] { put_sprite(MainPicture, 600, 470, 17, 17); }, {600, 470, 617, 480}},
        {"line", [] { vline(100, 470, 20, 9); }, {100, 470, 101, 480}},
        {"picture", [] { show_picture(MainPicture); }, {0, 0, 640, 480}},
        {"read", [] { get_block(block, 0, 0, 17, 17); }, {}},
        {"two", [] { fill_rect(10, 10, 5, 5, 9); fill_rect(100, 200, 1, 1, 9); }, {10, 10, 101, 201}},
        {"text", [] { draw_text(23, 3, "ab", INK, PAPER); }, {23, 3, 39, 15}},
    };
    for (const Case& c : cases) {
        // Drains marks left by setup or the previous case, so only this case's drawing is
        // measured.
        plat_take_frame_marks();
        c.draw();
        const FrameRect m = plat_take_frame_marks();
        if (c.marked.empty()) {
            EXPECT_TRUE(m.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(m.x0, c.marked.x0) << c.what;
        EXPECT_EQ(m.y0, c.marked.y0) << c.what;
        EXPECT_EQ(m.x1, c.marked.x1) << c.what;
        EXPECT_EQ(m.y1, c.marked.y1) << c.what;
        // A second take right after must be empty, which shows that taking the marks also clears
        // them.
        EXPECT_TRUE(plat_take_frame_marks().empty()) << c.what;
    }
}

// put_block returns 1 when nothing lands on screen (x at 640, or width 0) and 0 when it draws.
// Source row 1, column 0 is src[4] = 104 at (10,21); row 2, column 3 is src[11] = 111 at (13,22).
TEST_F(ScreenTest, PutBlockResultAndStride)
{
    uint8_t src[4 * 3];
    for (int i = 0; i < 12; i++)
        src[i] = uint8_t(100 + i);
    EXPECT_EQ(put_block(src, 640, 0, 4, 3, 4), 1);
    EXPECT_EQ(put_block(src, 0, 0, 0, 3, 4), 1);
    EXPECT_EQ(put_block(src, 10, 20, 4, 3, 4), 0);
    EXPECT_EQ(screen[21 * SCREEN_W + 10], 104);
    EXPECT_EQ(screen[22 * SCREEN_W + 13], 111);
    // Clipped at the right edge: the source rows keep their stride.
    put_block(src, 638, 0, 4, 3, 4);
    // At x 638 only two columns fit, yet row 1 still starts at src[4], giving 104 then 105.
    EXPECT_EQ(screen[1 * SCREEN_W + 638], 104);
    EXPECT_EQ(screen[1 * SCREEN_W + 639], 105);
}

// Only columns 600..639 exist, so 40 bytes per row are read. Each row still starts a full 100
// bytes after the previous one in the buffer.
TEST_F(ScreenTest, GetBlockKeepsRequestedStrideWhenClipped)
{
    for (int x = 600; x < 640; x++)
        screen[x] = uint8_t(x - 600 + 1);
    std::vector<uint8_t> buf(100 * 10, 0xEE);
    EXPECT_EQ(get_block(buf.data(), 600, 0, 100, 10), 0);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[39], 40);
    EXPECT_EQ(buf[40], 0xEE);          // beyond the clipped width: untouched
    EXPECT_EQ(buf[99], 0xEE);
    // Row 1, column 0 reads screen[640 + 600], which is still background 7.
    EXPECT_EQ(buf[100], 7);            // the second row starts 100 bytes on
    // A block starting wholly past the right edge returns 1.
    EXPECT_EQ(get_block(buf.data(), 640, 0, 10, 10), 1);
}

TEST_F(ScreenTest, PutSpriteSkipsColourZero)
{
    // The sprite source uses a row stride of SCREEN_W, so src[SCREEN_W + 9] lands on row 6, column
    // 14. An all-zero source leaves the frame unchanged.
    std::vector<uint8_t> src(SCREEN_W * 2, 0);
    put_sprite(src.data(), 5, 5, 10, 2);
    EXPECT_EQ(count(7), SCREEN_BYTES);
    src[3] = 44;
    src[SCREEN_W + 9] = 45;
    put_sprite(src.data(), 5, 5, 10, 2);
    EXPECT_EQ(screen[5 * SCREEN_W + 8], 44);
    EXPECT_EQ(screen[6 * SCREEN_W + 14], 45);
    EXPECT_EQ(count(7), SCREEN_BYTES - 2);
}

TEST_F(ScreenTest, VlineCutsAtBottom)
{
    // Starting at row 470, only 10 of the 50 pixels fit. Starts at x 640 or y 480 and a zero
    // length draw nothing.
    vline(100, 470, 50, 3);
    EXPECT_EQ(count(3), 10);
    vline(640, 0, 5, 4);
    vline(0, 480, 5, 4);
    vline(0, 0, 0, 4);
    EXPECT_EQ(count(4), 0);
}

TEST_F(ScreenTest, SaveDrawRestoreGivesTheSameFrame)
{
    std::vector<uint8_t> work(WORK_BUFFER_BYTES);
    // work_buffer is pointed at a local vector for save_screen and set back to null before the
    // vector is freed.
    work_buffer = work.data();
    // i * 7 wraps modulo 256, giving a varied pattern, so a restore that misplaces rows would show
    // up.
    for (int i = 0; i < SCREEN_BYTES; i++)
        screen[i] = uint8_t(i * 7);
    std::vector<uint8_t> before(screen, screen + SCREEN_BYTES);
    pointer_hidden = 1;
    save_screen();
    fill_rect(0, 0, 640, 480, 1);
    restore_screen();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), screen));
    work_buffer = nullptr;
}

// A font whose glyph for code c has its top-left pixel inked when c is odd and
// its bottom-right pixel always inked; paper 21 elsewhere.
void make_test_font(uint8_t* pic)
{
    // Glyph k = code - 30 sits in an 8x12 cell at column k % 30 and row k / 30 from (FONT_X,
    // FONT_Y). For example, 'a' (97) is k 67: row 2, column 7.
    std::memset(pic, 21, SCREEN_BYTES);
    for (int code = 30; code < 240; code++) {
        int k = code - 30;
        uint8_t* g = pic + (FONT_Y + (k / 30) * 12) * SCREEN_W + FONT_X + (k % 30) * 8;
        // The space glyph is left as plain paper.
        if (code == 32)
            continue;
        if (code & 1)
            g[0] = 99;
        g[11 * SCREEN_W + 7] = 99;
        // The glyph's own code is stored as a marker pixel so a test can tell which glyph was
        // copied.
        g[5 * SCREEN_W + 3] = uint8_t(code);   // marks which glyph was drawn
    }
}

TEST_F(ScreenTest, DrawTextCellsTabsAndCut)
{
    make_test_font(MainPicture);
    struct Case {
        const char* text;
        int width;
    } cases[] = {{"", 0}, {"a\tb", 48}, {"abc", 24}};
    for (const Case& c : cases) {
        std::memset(screen, 7, sizeof screen);
        draw_text(0, 0, c.text, INK, PAPER);
        int drawn = 0;
        for (int x = 0; x < 640; x++)
            drawn += screen[x] != 7;
        EXPECT_EQ(drawn, c.width) << c.text;
    }
    std::string hundred(100, 'x');
    std::memset(screen, 7, sizeof screen);
    draw_text(0, 0, hundred.c_str(), INK, PAPER);
    // One hundred cells are cut at 79, so pixel 631 is drawn and 632 is not.
    EXPECT_NE(screen[631], 7);
    EXPECT_EQ(screen[632], 7);
    // Paper pixels take the paper colour, ink pixels the ink colour.
    std::memset(screen, 7, sizeof screen);
    draw_text(0, 0, "a", 22, 32);      // 'a' = 97, odd: top-left inked
    EXPECT_EQ(screen[0], 22);
    EXPECT_EQ(screen[1], 32);
    // The marker value 97 also comes out as ink: any font pixel other than paper 21 maps to the
    // ink colour.
    EXPECT_EQ(screen[5 * SCREEN_W + 3], 22);
}

TEST_F(ScreenTest, GlyphMappingOfUnusualCodes)
{
    struct Case {
        uint8_t code;
        int glyph;
    } cases[] = {{0, 32}, {9, 32}, {31, 32}, {32, 32}, {128, 128},
                 {239, 239}, {240, 158}, {254, 158}, {255, 32}};
    for (const Case& c : cases)
        EXPECT_EQ(glyph_code(c.code), c.glyph) << int(c.code);
}

// Unlike draw_text, render_text_row copies the font's raw colours, including the 97 marker, into
// the image at text row 2 (24 pixel rows down).
TEST_F(ScreenTest, RenderTextRowCopiesGlyphColours)
{
    make_test_font(MainPicture);
    std::vector<uint8_t> image(SCREEN_W * 36, 0);
    render_text_row(2, "a", image.data());
    EXPECT_EQ(image[2 * 12 * SCREEN_W + 0], 99);
    EXPECT_EQ(image[2 * 12 * SCREEN_W + 1], 21);
    EXPECT_EQ(image[2 * 12 * SCREEN_W + 5 * SCREEN_W + 3], 97);
}

TEST(Gadgets, HitTestEdges)
{
    // The first entry covers x 10..39 and y 20..59; the second covers x 10..109 and y 20..119. At
    // (10,20) both contain the point and code 5 wins, so the earlier entry is tried first. A miss
    // gives 0.
    const Gadget table[] = {{5, 10, 20, 30, 40}, {6, 10, 20, 100, 100}, {GADGET_END, 0, 0, 0, 0}};
    struct Case {
        int x, y, code;
    } cases[] = {{10, 20, 5},  {39, 59, 5}, {40, 20, 6}, {10, 60, 6},
                 {9, 20, 0},   {10, 19, 0}, {109, 119, 6}, {110, 20, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(hit_test(table, c.x, c.y), c.code) << c.x << "," << c.y;
    // The rectangle of the end entry is never hit-tested, even when it contains the point.
    const Gadget empty[] = {{GADGET_END, 0, 0, 10, 10}};
    EXPECT_EQ(hit_test(empty, 0, 0), 0);
}

// read_mouse over the headless backend driven by script lines.
struct MouseTest : ::testing::Test {
    void SetUp() override
    {
        plat_options = PlatformOptions{};
        plat_options.headless = true;
        screen_connect_platform();
        plat_init();
        smooth_mouse = 1;
    }
    void TearDown() override
    {
        // The script is cleared before shutdown so the next test starts without leftover lines.
        headless_set_script("", "");
        plat_shutdown();
    }
    // Runs the lines as passes; returns the pointer after each read.
    std::vector<std::pair<int, int>> passes(const std::string& lines, int n, int x0, int y0)
    {
        headless_set_script(lines, "");
        std::vector<std::pair<int, int>> seen;
        int32_t x = x0, y = y0, b = 0;
        // Each pass waits one retrace and then reads. x, y and b carry over between reads as
        // in/out values.
        for (int i = 0; i < n; i++) {
            plat_wait_retrace();
            read_mouse(x, y, b);
            seen.push_back({x, y});
        }
        return seen;
    }
};

TEST_F(MouseTest, DivisionAndGlide)
{
    // A move of 12 shows as +4 on the first read. With smooth_mouse, 2 more glide in on the next
    // pass; without it, the pointer stays at 104.
    auto p = passes("move 12 0\nwait 3\n", 3, 100, 100);
    EXPECT_EQ(p[0], std::make_pair(104, 100));
    EXPECT_EQ(p[1], std::make_pair(106, 100));     // half a step more
    EXPECT_EQ(p[2], std::make_pair(106, 100));
    smooth_mouse = 0;
    p = passes("move 12 0\nwait 3\n", 2, 100, 100);
    EXPECT_EQ(p[1], std::make_pair(104, 100));
}

TEST_F(MouseTest, SmallMotionsAreLostAndNegativeTruncatesTowardZero)
{
    smooth_mouse = 0;
    // Motions of (2,-2) and (1,1) leave the pointer in place. (-5,-4) moves it by just (-1,-1),
    // since negative division truncates toward zero.
    auto p = passes("move 2 -2\nmove 1 1\nmove -5 -4\n", 3, 50, 50);
    EXPECT_EQ(p[0], std::make_pair(50, 50));
    EXPECT_EQ(p[1], std::make_pair(50, 50));
    EXPECT_EQ(p[2], std::make_pair(49, 49));
}

TEST_F(MouseTest, ClampAtEdgesAndWarp)
{
    // Large motions clamp to (639,479) and (0,0). goto places the pointer exactly.
    auto p = passes("move 9000 9000\nmove -9000 -9000\ngoto 630 470\n", 3, 10, 10);
    EXPECT_EQ(p[0], std::make_pair(639, 479));
    EXPECT_EQ(p[1], std::make_pair(0, 0));
    EXPECT_EQ(p[2], std::make_pair(630, 470));
}

TEST_F(ScreenTest, PointerNearCornerRestoresExactlyItsPart)
{
    std::vector<uint8_t> pic(SCREEN_BYTES, 0);
    // Shape 1: a filled 17x17 square of colour 50.
    for (int r = 0; r < 17; r++)
        std::memset(pic.data() + (284 + r) * SCREEN_W + 339, 50, 17);
    MainPicture = pic.data();
    for (int i = 0; i < SCREEN_BYTES; i++)
        screen[i] = uint8_t(i % 200 + 1);
    std::vector<uint8_t> before(screen, screen + SCREEN_BYTES);
    pointer_shape = 0;
    pointer_hidden = 1;
    mouse_x = 630;
    mouse_y = 470;
    draw_pointer();
    // draw_pointer turns shape 0 into 1 here, and shape 20 into 14 below.
    EXPECT_EQ(pointer_shape, 1);
    int covered = 0;
    for (int i = 0; i < SCREEN_BYTES; i++)
        covered += screen[i] == 50 && before[i] != 50;
    EXPECT_GE(covered, 90);
    hide_pointer();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), screen));
    pointer_shape = 20;
    draw_pointer();
    EXPECT_EQ(pointer_shape, 14);
    hide_pointer();
    // Resets the globals this test changed so later tests see the fixture's state.
    pointer_shape = 1;
    MainPicture = main_pic.data();
}

} // namespace
