// Text from the picture font, the status line and the fixed colour indices.
#pragma once

#include <cstdint>

constexpr int INK = 22;
constexpr int PAPER = 32;
constexpr int PANEL_PAPER = 21;
constexpr int SELECT_PAPER = 24;
constexpr int SHADE_1 = 40;
constexpr int SHADE_2 = 35;
constexpr int SHADE_3 = 32;
constexpr int SHADE_4 = 29;
constexpr int SHADE_5 = 26;
constexpr int THUMB_HELD = 31;         // fill of a scroll thumb while it is held

constexpr int FONT_X = 24;              // the font block in the main picture
constexpr int FONT_Y = 266;
constexpr int FONT_PAPER = 21;
constexpr int CELL_W = 8, CELL_H = 12;  // a character's cell
constexpr int FONT_COLUMNS = 30;        // cells a row of the font block, from code 30 on
constexpr int FONT_FIRST_CODE = 30;
constexpr int TEXT_MAX_CELLS = 79;
constexpr int TEXT_CURSOR_GLYPH = 128;   // the cursor the input fields draw after their text

extern uint8_t* text_strip;             // 640x48 staging image

// The code whose glyph a character shows: controls and 255 as blanks, 240..254 as 158.
int glyph_code(uint8_t c);
int draw_text(int x, int y, const char* text, int ink, int paper);
void render_text_row(int row, const char* text, uint8_t* image);
void status_clear();
void status_show(const char* message);
