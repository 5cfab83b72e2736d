// The picture the window shows: palette through the 6-bit DAC, the blanker
// frame doubled, the text console in its 8x16 cells and what of it a change
// repaints, and the integer placement.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/sdl_frame.h"

namespace {

TEST(WindowFrame, DacShowsSixBitsStretchedToFullRange)
{
    // Each 8-bit input loses its low two bits (3 and 0 both show 0, 4 and 7 both show 4), and the
    // remaining six-bit level is stretched so 0 stays 0 and 63 (0xFC or 0xFF) reaches 255; 0x80
    // keeps level 32, which shows as 130.
    struct { uint8_t in, out; } cases[] = {
        {0, 0}, {3, 0}, {4, 4}, {7, 4}, {0x80, 130}, {0xFC, 255}, {0xFF, 255},
    };
    for (auto c : cases)
        EXPECT_EQ(dac_level(c.in), c.out) << int(c.in);
}

TEST(WindowFrame, PaletteEntriesBecomeOpaqueArgb)
{
    // Entry n takes bytes 3n, 3n+1 and 3n+2 as red, green and blue, so the 768 bytes are 256
    // entries.
    uint8_t rgb[768] = {};
    rgb[3 * 7] = 255;
    rgb[3 * 7 + 2] = 4;
    // Green 0x80 passes through the DAC to 130, which is 0x82, so entry 255 reads 0xFF008200.
    rgb[3 * 255 + 1] = 0x80;
    uint32_t lut[256];
    palette_lut(rgb, lut);
    // An all-zero entry still gets alpha 0xFF: every entry comes out opaque.
    EXPECT_EQ(lut[0], 0xFF000000u);
    EXPECT_EQ(lut[7], 0xFFFF0004u);
    EXPECT_EQ(lut[255], 0xFF008200u);
}

struct Picture {
    // The 0x12345678 fill marks pixels no painter wrote, and the 16 spare pixels per row check
    // that painters step by the given pitch rather than by PIC_W.
    static constexpr int PITCH = PIC_W + 16;   // a texture row may be longer
    std::vector<uint32_t> px = std::vector<uint32_t>(PITCH * PIC_H, 0x12345678);
    uint32_t at(int x, int y) const { return px[y * PITCH + x]; }
};

// Index i becomes an opaque grey with i in each channel, so a painted pixel shows which palette
// index produced it.
void grey_lut(uint32_t lut[256])
{
    for (int i = 0; i < 256; ++i)
        lut[i] = 0xFF000000u | uint32_t(i) << 16 | uint32_t(i) << 8 | uint32_t(i);
}

TEST(WindowFrame, FrameFillsThePictureRowByRow)
{
    std::vector<uint8_t> frame(PIC_W * PIC_H);
    for (int i = 0; i < PIC_W * PIC_H; ++i)
        frame[i] = uint8_t(i / PIC_W + i % PIC_W);
    uint32_t lut[256];
    grey_lut(lut);
    Picture p;
    paint_frame(frame.data(), lut, p.px.data(), Picture::PITCH);
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {300, 200}})
        EXPECT_EQ(p.at(x, y), lut[uint8_t(x + y)]) << x << "," << y;
    EXPECT_EQ(p.at(PIC_W, 0), 0x12345678u);   // beyond the row: untouched
}

// A changed part is painted where the whole painting puts it, and nothing
// around it is touched.
TEST(WindowFrame, PartOfTheFrameMatchesTheWhole)
{
    std::vector<uint8_t> frame(PIC_W * PIC_H);
    for (int i = 0; i < PIC_W * PIC_H; ++i)
        frame[i] = uint8_t(i * 7 + i / PIC_W);
    uint32_t lut[256];
    grey_lut(lut);
    Picture whole, part;
    paint_frame(frame.data(), lut, whole.px.data(), Picture::PITCH);
    // The 40x10 area is the bottom-right corner, so the part reaches the right and bottom edges of
    // the picture.
    const int x = 600, y = 470, w = 40, h = 10;
    // The destination already points at pixel (x, y), while x and y are passed again to pick the
    // source pixels.
    paint_frame_part(frame.data(), lut, part.px.data() + y * Picture::PITCH + x, Picture::PITCH, x, y, w, h);
    for (int py = 0; py < PIC_H; ++py)
        for (int px = 0; px < PIC_W; ++px) {
            const bool inside = px >= x && px < x + w && py >= y && py < y + h;
            // ASSERT stops at the first wrong pixel instead of reporting up to 307200 failures.
            ASSERT_EQ(part.at(px, py), inside ? whole.at(px, py) : 0x12345678u) << px << "," << py;
        }
}

TEST(WindowFrame, BlankerFrameIsDoubledBetweenBlackBands)
{
    std::vector<uint8_t> frame(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            frame[y * 320 + x] = uint8_t(x * 3 + y);
    uint32_t lut[256];
    grey_lut(lut);
    Picture p;
    // The 320x200 frame doubles to 640x400, leaving 40 black rows above (0 to 39) and below (440
    // to 479).
    paint_blanker(frame.data(), lut, p.px.data(), Picture::PITCH);
    const uint32_t black = 0xFF000000u;
    for (int x : {0, 639}) {
        EXPECT_EQ(p.at(x, 0), black);
        EXPECT_EQ(p.at(x, 39), black);
        EXPECT_EQ(p.at(x, 440), black);
        EXPECT_EQ(p.at(x, 479), black);
    }
    // Source pixel (sx, sy) covers the 2x2 block at (2sx, 40 + 2sy); for (101, 57) that is x 202
    // to 203, y 154 to 155, holding index 360 truncated to 104.
    for (auto [sx, sy] : {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}, {101, 57}}) {
        uint32_t want = lut[uint8_t(sx * 3 + sy)];
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                EXPECT_EQ(p.at(2 * sx + dx, 40 + 2 * sy + dy), want) << sx << "," << sy;
    }
}

struct ConsoleFixture : ::testing::Test {
    uint16_t cells[CON_ROWS][CON_COLS] = {};
    CellGlyph glyphs[3] = {};                // 0 blank, 1 left and right columns, 2 top row
    Picture p;
    void SetUp() override
    {
        // 0x81 sets the first and last bit of every glyph row, which appear as pixel columns 0 and
        // 7 of the cell.
        glyphs[1].fill(0x81);
        glyphs[2][0] = 0xFF;
        cells[0][0] = 1;
        cells[24][79] = 2;
    }
    // The default cursor sits in column 3 of the bottom row, 24.
    ConsoleView view(bool cursor_on, int cx = 3, int cy = 24)
    {
        return ConsoleView{cells, glyphs, cx, cy, cursor_on};
    }
};

TEST_F(ConsoleFixture, CellsOf8x16FillTheMiddle400RowsBetweenBlackBands)
{
    paint_console(view(false), p.px.data(), Picture::PITCH);
    EXPECT_EQ(CON_TOP, 40);
    for (int y : {0, 39, 440, 479})
        EXPECT_EQ(p.at(320, y), CON_PAPER) << y;
    // Pixel 8 belongs to the blank cell (1, 0), so ink at 7 and paper at 8 show that cells are
    // exactly 8 pixels wide.
    for (int r = 0; r < CELL_H; ++r) {
        EXPECT_EQ(p.at(0, 40 + r), CON_INK);
        EXPECT_EQ(p.at(1, 40 + r), CON_PAPER);
        EXPECT_EQ(p.at(7, 40 + r), CON_INK);
        EXPECT_EQ(p.at(8, 40 + r), CON_PAPER);
    }
    // Row 24 starts at 40 + 24 * 16 = 424; glyph 2 lights only its top row, across x 632 to 639.
    const int last = 40 + 24 * 16;
    EXPECT_EQ(p.at(632, last), CON_INK);
    EXPECT_EQ(p.at(639, last), CON_INK);
    EXPECT_EQ(p.at(639, last + 1), CON_PAPER);
    EXPECT_EQ(p.at(639, 439), CON_PAPER);
}

TEST_F(ConsoleFixture, CursorIsAnUnderlineInTheLastTwoRowsOfItsCellOnlyWhenOn)
{
    // Column 3 spans x 24 to 31, and the underline takes cell rows 14 and 15, which are y 438 and
    // 439.
    const int y0 = 40 + 24 * 16;
    paint_console(view(true), p.px.data(), Picture::PITCH);
    for (int x = 24; x < 32; ++x) {
        EXPECT_EQ(p.at(x, y0 + 13), CON_PAPER);
        EXPECT_EQ(p.at(x, y0 + 14), CON_INK);
        EXPECT_EQ(p.at(x, y0 + 15), CON_INK);
    }
    EXPECT_EQ(p.at(23, y0 + 15), CON_PAPER);
    EXPECT_EQ(p.at(32, y0 + 15), CON_PAPER);
    EXPECT_EQ(p.at(24, y0 + 16), CON_PAPER);       // the band below stays black
    paint_console(view(false), p.px.data(), Picture::PITCH);
    EXPECT_EQ(p.at(24, y0 + 15), CON_PAPER);
    // A cursor beyond the screen draws nothing.
    paint_console(view(true, 80, 25), p.px.data(), Picture::PITCH);
    EXPECT_EQ(p.at(639, 439), CON_PAPER);
}

TEST_F(ConsoleFixture, WithoutAGlyphTableTheCellsStayBlank)
{
    ConsoleView v = view(false);
    v.glyphs = nullptr;
    paint_console(v, p.px.data(), Picture::PITCH);
    EXPECT_EQ(p.at(0, 40), CON_PAPER);
}

// A blink repaints one cell, not the screen: what a window drawn by the CPU
// pays for every half period while a program waits for keys.
TEST_F(ConsoleFixture, OnlyTheCellsThatLookDifferentAreRepainted)
{
    uint16_t other[CON_ROWS][CON_COLS];
    std::memcpy(other, cells, sizeof other);
    uint8_t attrs[CON_ROWS][CON_COLS];
    std::memset(attrs, 0x07, sizeof attrs);
    auto same = [](const CellArea& a, const CellArea& b) {
        return a.col0 == b.col0 && a.row0 == b.row0 && a.col1 == b.col1 && a.row1 == b.row1;
    };
    // CellArea gives cell columns and rows with exclusive ends, so one cell at (3, 24) is {3, 24,
    // 4, 25}.
    const ConsoleView off = view(false, 3, 24), on = view(true, 3, 24);
    ConsoleView moved = view(true, 10, 2);
    ConsoleView retyped = view(false);
    retyped.cells = other;
    other[5][7] = 2;
    other[6][60] = 2;
    ConsoleView grey = view(false);
    grey.attrs = attrs;                            // explicit grey on black: the default
    struct Case {
        const char* what;
        ConsoleView before, after;
        CellArea want;
    } cases[] = {
        {"blink on", off, on, {3, 24, 4, 25}},
        {"blink off", on, off, {3, 24, 4, 25}},
        {"cursor moved", on, moved, {3, 2, 11, 25}},
        {"two cells typed", off, retyped, {7, 5, 61, 7}},
        {"nothing", on, on, {}},
        {"same colours spelled out", off, grey, {}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same(console_changes(c.before, c.after), c.want)) << c.what;

    // The part painted is the picture's, pixel for pixel.
    Picture whole, part;
    paint_console(on, whole.px.data(), Picture::PITCH);
    paint_console(off, part.px.data(), Picture::PITCH);
    const CellArea a = console_changes(off, on);
    // The destination is offset to the area's top-left pixel; for the blink area that is row 40 +
    // 24 * 16 = 424, column 3 * 8 = 24.
    paint_console_cells(on, a, part.px.data() + (CON_TOP + a.row0 * CELL_H) * Picture::PITCH + a.col0 * CELL_W,
                        Picture::PITCH);
    EXPECT_TRUE(whole.px == part.px);
}

TEST(WindowFrame, PictureTakesTheLargestIntegerScaleCentred)
{
    // The cases agree with a scale equal to the smaller of w/640 and h/480, but at least 1,
    // centred by (w - 640 * scale) / 2 rounded toward zero; 1920x1080 gives scale 2, x 320 and y
    // 60, while 320x200 gives negative offsets.
    struct { int w, h, x, y, scale; } cases[] = {
        {640, 480, 0, 0, 1},
        {1920, 1080, 320, 60, 2},
        {1000, 1000, 180, 260, 1},
        {1280, 960, 0, 0, 2},
        {1279, 960, 319, 240, 1},   // one pixel short of 2x: 1x, centred
        {3840, 2160, 640, 120, 4},
        {320, 200, -160, -140, 1},  // never below 1
    };
    for (auto c : cases) {
        Placement pl = place_picture(c.w, c.h);
        EXPECT_EQ(pl.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(pl.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(pl.y, c.y) << c.w << "x" << c.h;
    }
}

}  // namespace
