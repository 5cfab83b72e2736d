// Painting the picture the window shows and placing it in the window.
#include "platform/sdl_frame.h"

#include <algorithm>

uint8_t dac_level(uint8_t c)
{
    // Keeps the top six bits and scales 0..63 to 0..255 with rounding: 0xAA gives 42, then
    // (42*255+31)/63 = 170.
    return static_cast<uint8_t>(((c >> 2) * 255 + 31) / 63);
}

void palette_lut(const uint8_t* rgb, uint32_t lut[256])
{
    for (int i = 0; i < 256; ++i) {
        uint32_t r = dac_level(rgb[i * 3]), g = dac_level(rgb[i * 3 + 1]),
                 b = dac_level(rgb[i * 3 + 2]);
        // Each entry is opaque, with alpha in the top byte and red, green and blue below it.
        lut[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

void paint_frame(const uint8_t* frame, const uint32_t lut[256], uint32_t* out, int pitch)
{
    paint_frame_part(frame, lut, out, pitch, 0, 0, PIC_W, PIC_H);
}

// x and y select the area within the frame, but out points at the area's own first pixel. pitch
// counts pixels, not bytes.
void paint_frame_part(const uint8_t* frame, const uint32_t lut[256], uint32_t* out, int pitch, int x,
                      int y, int w, int h)
{
    for (int r = 0; r < h; ++r) {
        const uint8_t* src = frame + (y + r) * PIC_W + x;
        uint32_t* dst = out + r * pitch;
        for (int c = 0; c < w; ++c)
            dst[c] = lut[src[c]];
    }
}

void paint_black(uint32_t* out, int pitch)
{
    for (int y = 0; y < PIC_H; ++y)
        std::fill_n(out + y * pitch, PIC_W, 0xFF000000u);
}

void paint_blanker(const uint8_t* frame, const uint32_t lut[256], uint32_t* out, int pitch)
{
    // The 320x200 picture becomes 640x400, centred vertically on a black background.
    constexpr int top = (PIC_H - 400) / 2;
    paint_black(out, pitch);
    for (int y = 0; y < 200; ++y) {
        const uint8_t* src = frame + y * 320;
        uint32_t* dst = out + (top + 2 * y) * pitch;
        for (int x = 0; x < 320; ++x)
            dst[2 * x] = dst[2 * x + 1] = lut[src[x]];
        std::copy_n(dst, PIC_W, dst + pitch);
    }
}

// The first 16 entries; the rest stay black.
const uint8_t CONSOLE_PALETTE[768] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA,
    0xAA, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA,
    0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0x55, 0xFF, 0xFF,
    0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF,
};

namespace {

bool cursor_in(const ConsoleView& v, int row, int col)
{
    return v.cursor_on && row == v.cur_y && col == v.cur_x;
}

uint8_t attr_of(const ConsoleView& v, int row, int col)
{
    // With no attributes, each cell uses 0x07: ink colour 7 on paper colour 0.
    return v.attrs ? v.attrs[row][col] : 0x07;
}

// Paints the cells of `a` into rows of T whose first pixel is the area's
// top-left one: colours[n] is text colour n.
template <typename T>
void paint_cells(const ConsoleView& v, const CellArea& a, T* out, int pitch, const T colours[16])
{
    // Used when the view has no glyphs.
    static constexpr CellGlyph BLANK{};
    for (int row = a.row0; row < a.row1; ++row) {
        for (int col = a.col0; col < a.col1; ++col) {
            const CellGlyph& glyph = v.glyphs ? v.glyphs[v.cells[row][col]] : BLANK;
            const uint8_t attr = attr_of(v, row, col);
            // Ink comes from the low four bits and paper from the high four bits: 0x1E gives ink
            // 14 on paper 1.
            const T ink = colours[attr & 15], paper = colours[attr >> 4];
            const bool cursor = cursor_in(v, row, col);
            T* cell = out + (row - a.row0) * CELL_H * pitch + (col - a.col0) * CELL_W;
            for (int r = 0; r < CELL_H; ++r) {
                // From CURSOR_ROW0 down, the cursor cell shows solid ink.
                const uint8_t bits = cursor && r >= CURSOR_ROW0 ? 0xFF : glyph[r];
                T* dst = cell + r * pitch;
                for (int b = 0; b < CELL_W; ++b)
                    dst[b] = (bits & (0x80 >> b)) ? ink : paper;
            }
        }
    }
}

// The whole picture: black bands above and below the cells.
template <typename T>
void paint_all(const ConsoleView& v, T* out, int pitch, const T colours[16])
{
    for (int y = 0; y < CON_TOP; ++y) {
        // Both bands are CON_TOP rows high and painted in colour 0, one at the top and one at the
        // bottom.
        std::fill_n(out + y * pitch, PIC_W, colours[0]);
        std::fill_n(out + (PIC_H - 1 - y) * pitch, PIC_W, colours[0]);
    }
    paint_cells(v, ALL_CELLS, out + CON_TOP * pitch, pitch, colours);
}

void text_colours(uint32_t colours[16])
{
    for (int i = 0; i < 16; ++i)
        colours[i] = 0xFF000000u | uint32_t(CONSOLE_PALETTE[i * 3]) << 16 |
                     uint32_t(CONSOLE_PALETTE[i * 3 + 1]) << 8 | CONSOLE_PALETTE[i * 3 + 2];
}

}  // namespace

void paint_console(const ConsoleView& v, uint32_t* out, int pitch)
{
    uint32_t colours[16];
    text_colours(colours);
    paint_all(v, out, pitch, colours);
}

void paint_console_cells(const ConsoleView& v, const CellArea& area, uint32_t* out, int pitch)
{
    uint32_t colours[16];
    text_colours(colours);
    paint_cells(v, area, out, pitch, colours);
}

void paint_console_indexed(const ConsoleView& v, uint8_t* frame)
{
    static constexpr uint8_t INDEX[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The colours are the palette indices themselves, so the frame holds indices 0..15 rather than
    // pixels.
    paint_all(v, frame, PIC_W, INDEX);
}

CellArea console_changes(const ConsoleView& before, const ConsoleView& after)
{
    // The box starts inverted, so the first differing cell sets it. A cursor move counts as a
    // change at both its old and new cells.
    CellArea a{CON_COLS, CON_ROWS, 0, 0};
    for (int row = 0; row < CON_ROWS; ++row) {
        for (int col = 0; col < CON_COLS; ++col) {
            if (before.cells[row][col] == after.cells[row][col] &&
                attr_of(before, row, col) == attr_of(after, row, col) &&
                cursor_in(before, row, col) == cursor_in(after, row, col))
                continue;
            a.col0 = std::min(a.col0, col);
            a.row0 = std::min(a.row0, row);
            a.col1 = std::max(a.col1, col + 1);
            a.row1 = std::max(a.row1, row + 1);
        }
    }
    // When nothing differs, an empty CellArea is returned.
    return a.empty() ? CellArea{} : a;
}

int fitting_scale(int w, int h)
{
    // The largest whole scale at which both sides fit, but never less than 1.
    return std::max(1, std::min(w / PIC_W, h / PIC_H));
}

Placement place_picture(int w, int h)
{
    Placement p;
    p.scale = fitting_scale(w, h);
    // Centres the picture; in a window smaller than one picture, the offsets go negative.
    p.x = (w - PIC_W * p.scale) / 2;
    p.y = (h - PIC_H * p.scale) / 2;
    return p;
}
