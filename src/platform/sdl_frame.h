// What the window shows, as plain pixels: the 8-bit frame through the
// palette, the 320x200 blanker frame and the text console, each painted
// into the 640x480 picture (0xAARRGGBB); and where the picture stands in a
// window of a given size. No window library types, so tests can run it.
#pragma once

#include <cstdint>

#include "platform/console_font.h"

constexpr int PIC_W = 640, PIC_H = 480;
constexpr int CON_COLS = 80, CON_ROWS = 25;

// An 8-bit palette component as the 6-bit DAC shows it.
uint8_t dac_level(uint8_t c);
// The 256 palette entries (768 bytes of 8-bit r, g, b) as opaque ARGB.
void palette_lut(const uint8_t* rgb, uint32_t lut[256]);

// out is the 640x480 picture, `pitch` pixels from one row to the next.
void paint_frame(const uint8_t* frame, const uint32_t lut[256], uint32_t* out, int pitch);
// Only the rectangle at (x, y) of w x h pixels; `out` is where the
// rectangle's first pixel goes.
void paint_frame_part(const uint8_t* frame, const uint32_t lut[256], uint32_t* out, int pitch, int x,
                      int y, int w, int h);
// The 320x200 frame doubled to 640x400, black bands above and below.
void paint_blanker(const uint8_t* frame, const uint32_t lut[256], uint32_t* out, int pitch);
void paint_black(uint32_t* out, int pitch);

struct ConsoleView {
    const uint16_t (*cells)[CON_COLS];  // CON_ROWS rows of glyph numbers
    const CellGlyph* glyphs;            // the table they index; nullptr = blank
    int cur_x, cur_y;                   // cursor cell
    bool cursor_on;                     // blink phase: underline drawn
    // Text-mode attribute of each cell: ink in the low four bits, paper in
    // the high four; nullptr = grey on black everywhere.
    const uint8_t (*attrs)[CON_COLS] = nullptr;
};
// A block of cells, columns [col0, col1) of rows [row0, row1).
struct CellArea {
    int col0 = 0, row0 = 0, col1 = 0, row1 = 0;
    bool empty() const { return col0 >= col1 || row0 >= row1; }
};
constexpr CellArea ALL_CELLS{0, 0, CON_COLS, CON_ROWS};
constexpr int CON_TOP = (PIC_H - CON_ROWS * CELL_H) / 2;   // 40
// The cursor's rows at the foot of its cell.
constexpr int CURSOR_ROW0 = CELL_H - 2;
constexpr uint32_t CON_INK = 0xFFAAAAAA, CON_PAPER = 0xFF000000;
// The 16 text-mode colours as 768 palette bytes (8-bit components; the
// entries past 15 are black).
extern const uint8_t CONSOLE_PALETTE[768];
// The 80x25 console in 8x16 cells, centred vertically, in the cells'
// colours; the cursor is an underline in its cell's ink.
void paint_console(const ConsoleView& v, uint32_t* out, int pitch);
// Only the cells of `area`; `out` is where the area's top-left pixel goes.
void paint_console_cells(const ConsoleView& v, const CellArea& area, uint32_t* out, int pitch);
// The same as colour indexes 0..15 of CONSOLE_PALETTE into a 640x480 frame.
void paint_console_indexed(const ConsoleView& v, uint8_t* frame);
// The smallest block holding every cell that looks different in the two
// views (glyph, colours or the cursor drawn in it); empty when none does.
CellArea console_changes(const ConsoleView& before, const ConsoleView& after);

// The picture in a window of w x h pixels: the largest integer scale that
// fits (at least 1), centred.
struct Placement {
    int x = 0, y = 0, scale = 1;
};
Placement place_picture(int w, int h);

// Largest integer scale whose 640x480 window fits an area of w x h (>= 1).
int fitting_scale(int w, int h);
