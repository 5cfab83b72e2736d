/*
 * Draws text with glyphs cut from the font block of the main picture. Each character maps to a
 * glyph code, which picks an 8x12 cell in a 30-column grid. draw_text copies the cells into
 * text_strip, turning font paper into paper and every other pixel into ink, then sends the strip
 * to the screen as one block.
 */
#include "screen/text.h"

#include "screen/layout.h"
#include "screen/picture.h"
#include "screen/screen.h"

uint8_t* text_strip = nullptr;

int glyph_code(uint8_t c)
{
    if (c < 32 || c == 255)
        return 32;
    if (c >= 240)
        return 158;
    return c;
}

static const uint8_t* glyph(uint8_t c)
{
    // Code 65 gives k = 35, column 5 and row 1, so its glyph starts at (64, 278).
    int k = glyph_code(c) - FONT_FIRST_CODE;
    int gx = FONT_X + (k % FONT_COLUMNS) * CELL_W;
    int gy = FONT_Y + (k / FONT_COLUMNS) * CELL_H;
    return MainPicture + gy * SCREEN_W + gx;
}

// Walks the text as cells (a tab is four blanks), at most 79 characters and
// 79 cells; calls put(cell, code) for each. Returns the number of cells.
template <class Put>
static int walk_cells(const char* text, Put put)
{
    int cell = 0;
    // The limit of 79 counts source characters as well as cells, so tabs can fill the 79 cells
    // first.
    for (int i = 0; i < TEXT_MAX_CELLS && text[i]; i++) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        int cells = c == '\t' ? 4 : 1;
        for (int k = 0; k < cells && cell < TEXT_MAX_CELLS; k++)
            put(cell++, c == '\t' ? uint8_t(' ') : c);
    }
    return cell;
}

int draw_text(int x, int y, const char* text, int ink, int paper)
{
    int cells = walk_cells(text, [&](int cell, uint8_t c) {
        const uint8_t* g = glyph(c);
        for (int r = 0; r < CELL_H; r++)
            for (int col = 0; col < CELL_W; col++)
                text_strip[r * SCREEN_W + cell * CELL_W + col] =
                    static_cast<uint8_t>(g[r * SCREEN_W + col] == FONT_PAPER ? paper : ink);
    });
    return put_block(text_strip, x, y, cells * CELL_W, CELL_H, SCREEN_W);
}

void render_text_row(int row, const char* text, uint8_t* image)
{
    uint8_t* line = image + row * CELL_H * SCREEN_W;
    walk_cells(text, [&](int cell, uint8_t c) {
        const uint8_t* g = glyph(c);
        for (int r = 0; r < CELL_H; r++)
            for (int col = 0; col < CELL_W; col++)
                line[r * SCREEN_W + cell * CELL_W + col] = g[r * SCREEN_W + col];
    });
}

void status_clear()
{
    fill_area(STATUS_LINE, PAPER);
}

void status_show(const char* message)
{
    status_clear();
    draw_text(STATUS_TEXT_X, STATUS_TEXT_Y, message, INK, PAPER);
}
