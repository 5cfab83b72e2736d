// Painting the picture the window shows and placing it in the window.
#include "platform/sdl_frame.h"

#include <algorithm>

uint8_t dac_level(uint8_t c)
{
    return static_cast<uint8_t>(((c >> 2) * 255 + 31) / 63);
}

void palette_lut(const uint8_t* rgb, uint32_t lut[256])
{
    for (int i = 0; i < 256; ++i) {
        uint32_t r = dac_level(rgb[i * 3]), g = dac_level(rgb[i * 3 + 1]),
                 b = dac_level(rgb[i * 3 + 2]);
        lut[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

void paint_frame(const uint8_t* frame, const uint32_t lut[256], uint32_t* out, int pitch)
{
    paint_frame_part(frame, lut, out, pitch, 0, 0, PIC_W, PIC_H);
}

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

void paint_console(const ConsoleView& v, uint32_t* out, int pitch)
{
    paint_black(out, pitch);
    for (int row = 0; row < CON_ROWS; ++row) {
        for (int col = 0; col < CON_COLS; ++col) {
            const uint8_t* glyph = v.font ? v.font[v.cells[row][col]] : nullptr;
            bool cursor = v.cursor_on && row == v.cur_y && col == v.cur_x;
            for (int r = 0; r < GLYPH_H; ++r) {
                uint8_t bits = glyph ? glyph[r] : 0;
                if (cursor && r >= GLYPH_H - 2)
                    bits = 0xFF;
                uint32_t* dst = out + (CON_TOP + row * GLYPH_H + r) * pitch + col * GLYPH_W;
                for (int b = 0; b < GLYPH_W; ++b)
                    dst[b] = (bits & (0x80 >> b)) ? CON_INK : CON_PAPER;
            }
        }
    }
}

int fitting_scale(int w, int h)
{
    return std::max(1, std::min(w / PIC_W, h / PIC_H));
}

Placement place_picture(int w, int h)
{
    Placement p;
    p.scale = fitting_scale(w, h);
    p.x = (w - PIC_W * p.scale) / 2;
    p.y = (h - PIC_H * p.scale) / 2;
    return p;
}
