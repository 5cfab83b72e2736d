/*
 * Draws into an 8-bit indexed Canvas by clipped pixel writes: every routine here ends in plot, so
 * anything outside the canvas is silently dropped. Bevels are built as nested one-pixel rings, and
 * rings hands back the rectangle left inside so buttons and boxes can fill their face after
 * drawing their edges. Text comes from an 8x12 bitmap font, either in fixed 8-pixel cells or as
 * tight captions whose spacing follows each glyph's inked columns. Captions wider than their room
 * are still drawn but are reported on stderr and counted in layout_errors.
 */
#include "pictures/canvas.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "pictures/font8x12.h"
#include "pictures/palette.h"

// --- pixels and lines -------------------------------------------------------

void plot(Canvas& c, int x, int y, uint8_t colour)
{
    // The bounds test is the only clipping in the file; the buffer is row-major, so (x, y) lives
    // at y*w + x.
    if (x >= 0 && y >= 0 && x < c.w && y < c.h)
        c.px[static_cast<std::size_t>(y) * c.w + x] = colour;
}

void fill(Canvas& c, Rect r, uint8_t colour)
{
    // A zero or negative width or height draws nothing; parts of r off the canvas are dropped
    // pixel by pixel in plot.
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            plot(c, x, y, colour);
}

// Both lines are one-pixel fills, so a len of 0 or less draws nothing.
void hline(Canvas& c, int x, int y, int len, uint8_t colour) { fill(c, {x, y, len, 1}, colour); }
void vline(Canvas& c, int x, int y, int len, uint8_t colour) { fill(c, {x, y, 1, len}, colour); }

void copy_rect(Canvas& dst, int x, int y, const Canvas& src, Rect r, bool sprite)
{
    for (int dy = 0; dy < r.h; ++dy)
        for (int dx = 0; dx < r.w; ++dx) {
            int sx = r.x + dx, sy = r.y + dy;
            // Source pixels outside src are skipped, and destination pixels outside dst are
            // dropped by plot, so r may overhang either canvas.
            if (sx < 0 || sy < 0 || sx >= src.w || sy >= src.h)
                continue;
            uint8_t v = src.at(sx, sy);
            // In sprite mode 0 acts as transparency and leaves the destination pixel as it was.
            if (!sprite || v != 0)
                plot(dst, x + dx, y + dy, v);
        }
}

// --- bevels -------------------------------------------------------------------

void ring(Canvas& c, Rect r, uint8_t light, uint8_t dark)
{
    // The light sides are one pixel shorter than the dark ones, and the dark sides are drawn last,
    // so the dark colour wins where the two meet.
    hline(c, r.x, r.y, r.w - 1, light);
    vline(c, r.x, r.y, r.h - 1, light);
    hline(c, r.x, r.bottom(), r.w, dark);
    vline(c, r.right(), r.y, r.h, dark);
}

Rect rings(Canvas& c, Rect r, std::initializer_list<std::pair<uint8_t, uint8_t>> lt_dk)
{
    for (auto [light, dark] : lt_dk) {
        ring(c, r, light, dark);
        // Each ring shrinks the rectangle by one pixel on every side: {10, 10, 20, 20} after two
        // rings becomes {12, 12, 16, 16}.
        r = {r.x + 1, r.y + 1, r.w - 2, r.h - 2};
    }
    return r;
}

Rect dialog_box(Canvas& c, Rect r)
{
    // Four rings, so the face is r inset by four pixels on each side.
    Rect face = rings(c, r, {{DIALOG_EDGE, DIALOG_EDGE}, {PANEL_PAPER, PANEL_PAPER},
                             {SHADE_1, SHADE_5}, {SHADE_1, SHADE_5}});
    fill(c, face, PAPER);
    return face;
}

void well(Canvas& c, Rect r)
{
    // Starting two pixels outside r means that after two rings the remaining inside is exactly r,
    // which is then filled.
    rings(c, {r.x - 2, r.y - 2, r.w + 4, r.h + 4}, {{SHADE_5, SHADE_1}, {SHADE_5, SHADE_1}});
    fill(c, r, FIELD);
}

void inset_line(Canvas& c, Rect r) { ring(c, {r.x - 1, r.y - 1, r.w + 2, r.h + 2}, SHADE_5, SHADE_1); }

// --- buttons --------------------------------------------------------------------

namespace {

// Both sides must be at least 17 pixels for a second bevel ring.
bool deep(Rect r) { return r.h >= 17 && r.w >= 17; }

}  // namespace

Rect button(Canvas& c, Rect r, Look look, Bevel bevel)
{
    // The outline ring comes first; the bevel rings go inside it, and the pressed look swaps the
    // light and dark sides.
    Rect in = rings(c, r, {{OUTLINE, OUTLINE}});
    // Bevel::Single forces one ring even on a deep button.
    const bool two = deep(r) && bevel == Bevel::Auto;
    if (look == Look::Normal) {
        in = two ? rings(c, in, {{SHADE_LIGHTEST, SHADE_5}, {SHADE_1, SHADE_4}})
                     : rings(c, in, {{SHADE_LIGHTEST, SHADE_5}});
    } else {
        in = two ? rings(c, in, {{SHADE_DARKEST, SHADE_LIGHTEST}, {SHADE_5, SHADE_1}})
                     : rings(c, in, {{SHADE_DARKEST, SHADE_LIGHTEST}});
    }
    fill(c, in, PAPER);
    return in;
}

void pressed_overlay(Canvas& c, Rect r)
{
    Rect in = button(c, r, Look::Pressed);
    // Filling the face with 0 turns it into transparency when the overlay is later copied as a
    // sprite, so whatever is under the face stays visible.
    fill(c, in, 0);
}

void caption_button(Canvas& c, Rect r, std::string_view s, Look look, Bevel bevel)
{
    Rect in = button(c, r, look, bevel);
    // A pressed button's caption moves one pixel right and down, matching its sunken bevel.
    int d = look == Look::Pressed ? 1 : 0;
    caption_centred(c, {in.x + d, in.y + d, in.w, in.h}, s, INK);
}

// --- text -----------------------------------------------------------------------

namespace {

// from_col drops the glyph's leading columns and shifts the rest left, so the first drawn column
// lands at x; bit 0x80 is column 0.
void glyph(Canvas& c, int x, int y, unsigned char ch, uint8_t ink, int from_col = 0)
{
    for (int row = 0; row < 12; ++row)
        for (int col = from_col; col < 8; ++col)
            if (qm_font8x12[ch][row] & (0x80 >> col))
                plot(c, x + col - from_col, y + row, ink);
}

// Leftmost and rightmost ink columns of a glyph; (8, -1) when it has none.
std::pair<int, int> ink_columns(unsigned char ch)
{
    int lo = 8, hi = -1;
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 8; ++col)
            if (qm_font8x12[ch][row] & (0x80 >> col)) {
                lo = std::min(lo, col);
                hi = std::max(hi, col);
            }
    return {lo, hi};
}

int advance(unsigned char ch)
{
    auto [lo, hi] = ink_columns(ch);
    // A glyph without ink advances 4; otherwise it advances by its ink width plus one gap: ink
    // from column 1 to 5 gives 6.
    return hi < lo ? 4 : hi - lo + 2;
}

}  // namespace

void text(Canvas& c, int x, int y, std::string_view s, uint8_t ink)
{
    // Every character takes a fixed 8-pixel cell, whatever its ink width.
    for (std::size_t i = 0; i < s.size(); ++i)
        glyph(c, x + 8 * static_cast<int>(i), y, static_cast<unsigned char>(s[i]), ink);
}

int caption_width(std::string_view s)
{
    int w = 0;
    for (char ch : s)
        w += advance(static_cast<unsigned char>(ch));
    // The last glyph's trailing gap is not counted: two glyphs 5 pixels wide advance 6 + 6 = 12,
    // so the width is 11.
    return s.empty() ? 0 : w - 1;
}

void caption(Canvas& c, int x, int y, std::string_view s, uint8_t ink)
{
    for (char ch : s) {
        auto uc = static_cast<unsigned char>(ch);
        auto [lo, hi] = ink_columns(uc);
        // Blank glyphs are not drawn but still advance by 4.
        if (hi >= lo)
            glyph(c, x, y, uc, ink, lo);
        x += advance(uc);
    }
}

// For a box 17 high this gives y + 4.
int caption_top(int y, int h) { return y + (h - 8) / 2; }

// Incremented by check_fit each time a caption is too wide.
int layout_errors = 0;

void check_fit(std::string_view s, int room)
{
    if (caption_width(s) > room) {
        std::fprintf(stderr, "qmpicgen: \"%s\" is %d pixels wide, room for %d\n",
                     std::string(s).c_str(), caption_width(s), room);
        ++layout_errors;
    }
}

void caption_centred(Canvas& c, Rect r, std::string_view s, uint8_t ink)
{
    // The fit is only checked; an overwide caption is still drawn, and the negative offset makes
    // it spill past the left of r.
    check_fit(s, r.w);
    caption(c, r.x + (r.w - caption_width(s)) / 2, caption_top(r.y, r.h), s, ink);
}

// --- small symbols ----------------------------------------------------------------

void triangle(Canvas& c, int cx, int cy, int size, Dir dir, uint8_t colour)
{
    for (int i = 0; i < size; ++i) {
        // Row i is 2i + 1 pixels wide; for size 5, along runs from -2 to 2, so an Up triangle has
        // its one-pixel apex at cy - 2 and its five-pixel base at cy + 2.
        int along = i - size / 2;  // from the apex side
        switch (dir) {
        case Dir::Up: hline(c, cx - i, cy + along, 2 * i + 1, colour); break;
        case Dir::Down: hline(c, cx - i, cy - along, 2 * i + 1, colour); break;
        case Dir::Left: vline(c, cx + along, cy - i, 2 * i + 1, colour); break;
        case Dir::Right: vline(c, cx - along, cy - i, 2 * i + 1, colour); break;
        }
    }
}

void arrow_button(Canvas& c, Rect r, Dir dir, Look look)
{
    Rect in = button(c, r, look);
    int d = look == Look::Pressed ? 1 : 0;
    // The triangle's row count is half the face's smaller side.
    int size = std::min(in.h, in.w) / 2;
    triangle(c, in.x + in.w / 2 + d, in.y + in.h / 2 + d, size, dir, MARK);
}

void check_mark(Canvas& c, int x, int y, int shape)
{
    static const char* const tick[12] = {
        "............", "..........#.", ".........##.", "........##..",
        ".......##...", ".#....##....", ".##..##.....", "..####......",
        "...##.......", "............", "............", "............"};
    static const char* const cross[12] = {
        "............", ".##......##.", "..##....##..", "...##..##...",
        "....####....", ".....##.....", "....####....", "...##..##...",
        "..##....##..", ".##......##.", "............", "............"};
    // Shape 2 gives the cross; every other value gives the tick.
    const char* const* rows = shape == 2 ? cross : tick;
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 12; ++col)
            plot(c, x + col, y + row, rows[row][col] == '#' ? MARK : FIELD);
}
