// A picture being drawn and the plain drawing procedures every area uses:
// fills, bevelled boxes, buttons, wells, captions, arrows and check marks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/layout.h"


struct Canvas {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Canvas(int width, int height, uint8_t colour = 0)
        : w(width), h(height), px(static_cast<std::size_t>(width) * height, colour) {}
    uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

// --- pixels and lines -------------------------------------------------------
void plot(Canvas& c, int x, int y, uint8_t colour);
void fill(Canvas& c, Rect r, uint8_t colour);
void hline(Canvas& c, int x, int y, int len, uint8_t colour);
void vline(Canvas& c, int x, int y, int len, uint8_t colour);
// Copies r of src to (x, y) of dst; with `sprite`, pixels of value 0 are skipped.
void copy_rect(Canvas& dst, int x, int y, const Canvas& src, Rect r, bool sprite = false);

// --- bevels -------------------------------------------------------------------
// One ring of a bevelled edge: `light` on the top and left, `dark` on the
// bottom and right (the dark side owns the two far corners).
void ring(Canvas& c, Rect r, uint8_t light, uint8_t dark);
// Rings from the outside in; returns the rectangle inside them.
Rect rings(Canvas& c, Rect r, std::initializer_list<std::pair<uint8_t, uint8_t>> lt_dk);

// The frame of every dialog box: a dark edge, a line of panel paper and two
// light/two dark shade lines, on a PAPER face. Returns the face.
Rect dialog_box(Canvas& c, Rect r);
// A sunken well of colour 0 (text field, check box, list): `r` is the well
// itself; its two shade rings lie outside it.
void well(Canvas& c, Rect r);
// A thinner groove around r (one ring outside it), used for small controls.
void inset_line(Canvas& c, Rect r);

// --- buttons --------------------------------------------------------------------
enum class Look { Normal, Pressed };
// A button face with its outline and bevel; returns the inner face.
// Bevels: two rings on a button of 17x17 or more, else one; `Single` keeps
// one ring on a larger button whose caption needs the room.
enum class Bevel { Auto, Single };
Rect button(Canvas& c, Rect r, Look look, Bevel bevel = Bevel::Auto);
// The caption-free pressed overlay drawn with colour 0 as transparency: the
// outline and a sunken bevel, 0 everywhere inside where captions show.
void pressed_overlay(Canvas& c, Rect r);
// A button with a centred caption; pressed looks move the caption one pixel.
void caption_button(Canvas& c, Rect r, std::string_view caption, Look look, Bevel bevel = Bevel::Auto);

// --- text -----------------------------------------------------------------------
// Fixed 8-pixel cells, ink only (paper untouched), cell top-left at (x, y).
void text(Canvas& c, int x, int y, std::string_view s, uint8_t ink);
// Captions: the same glyphs set tighter (each glyph its own width plus one
// pixel; a blank counts 4).
int caption_width(std::string_view s);
void caption(Canvas& c, int x, int y, std::string_view s, uint8_t ink);
// Centred in r, capitals centred vertically.
void caption_centred(Canvas& c, Rect r, std::string_view s, uint8_t ink);
// Cell top for text whose capitals are centred in a box of height h at y.
int caption_top(int y, int h);
// Notes text wider than its room; the generator fails when any did not fit.
void check_fit(std::string_view s, int room);
extern int layout_errors;

// --- small symbols ----------------------------------------------------------------
enum class Dir { Up, Down, Left, Right };
// A filled triangle of `size` rows (up/down) or columns (left/right), apex
// towards `dir`, centred on (cx, cy).
void triangle(Canvas& c, int cx, int cy, int size, Dir dir, uint8_t colour);
// An arrow button (23x17 and the like): normal or pressed.
void arrow_button(Canvas& c, Rect r, Dir dir, Look look);
// Check mark shapes 1 (tick) and 2 (cross) in a 12x12 box at (x, y), on colour 0.
void check_mark(Canvas& c, int x, int y, int shape);
