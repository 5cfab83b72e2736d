// qmdata1.dat: the main screen as start-up shows it, and under the areas that
// start-up covers (both panels, the left info areas) every other piece the
// program takes from this picture.
#include <cstdio>
#include <string>

#include "screen/layout.h"
#include "pictures/font8x12.h"
#include "pictures/palette.h"
#include "pictures/pictures.h"

using namespace main_pic;

// --- looks shared with the box picture -----------------------------------------------

void draw_art(Canvas& c, int x, int y, std::initializer_list<const char*> rows,
              std::initializer_list<std::pair<char, uint8_t>> colours)
{
    // Each string is one pixel row, going down from (x, y). A character is plotted in the colour
    // paired with it in `colours`. Characters that are not listed, such as '.', leave the canvas
    // as it was, so art lies over whatever is already drawn there. If a character is listed twice,
    // the later pair wins. Rows may differ in length.
    int dy = 0;
    for (const char* row : rows) {
        for (int dx = 0; row[dx] != '\0'; ++dx)
            for (auto [ch, colour] : colours)
                if (row[dx] == ch)
                    plot(c, x + dx, y + dy, colour);
        ++dy;
    }
}

// Both the active and the idle look take TITLE_ACTIVE's size, so the two copies drawn in the
// picture line up with each other pixel for pixel.
void draw_title_look(Canvas& c, int x, int y, bool active)
{
    Rect r{x, y, TITLE_ACTIVE.w, TITLE_ACTIVE.h};
    Rect in = rings(c, r, {{OUTLINE, OUTLINE}});
    int first = active ? TITLE_FIRST : IDLE_FIRST;
    int steps = active ? 7 : 5;
    // Brightest at the top, the base colour at the bottom.
    for (int row = 0; row < in.h; ++row) {
        // k counts down from steps-1 on the top row to 0 on the bottom row. Because row < in.h,
        // row*steps/in.h never reaches steps, so k stays at 0 or above. For example, with 7 steps
        // and an inner height of 14: row 0 gives 6, row 7 gives 6-3 = 3, and row 13 gives 6-91/14
        // = 0.
        int k = steps - 1 - row * steps / in.h;
        hline(c, in.x, in.y + row, in.w, static_cast<uint8_t>(first + k));
    }
    // HEADER_STRIP is an offset from the title's corner, so the field moves with each copy of the
    // look.
    Rect strip{x + HEADER_STRIP.x, y + HEADER_STRIP.y, HEADER_STRIP.w, HEADER_STRIP.h};
    // The frame around the field uses the gradient's own ends: the base colour (first) and the
    // brightest step (first + steps - 1).
    ring(c, {strip.x - 1, strip.y - 1, strip.w + 2, strip.h + 2}, static_cast<uint8_t>(first),
         static_cast<uint8_t>(first + steps - 1));
    fill(c, strip, FIELD);
}

void draw_dialog_button(Canvas& c, int x, int y, std::string_view caption)
{
    caption_button(c, {x, y, 69, 25}, caption, Look::Normal);
}

// The whole 127x18 slot is cleared to the desk first. It is then split into two buttons. "Copy"
// gets COPY_PART's width. "as" is placed at the distance between COPY_AS_PART and COPY_PART, so
// the pair keeps its spacing wherever (x, y) puts it.
void draw_copy_slot(Canvas& c, int x, int y, Look copy, Look copy_as)
{
    fill(c, {x, y, 127, 18}, DESK);
    caption_button(c, {x, y, COPY_PART.w, 18}, "Copy", copy);
    caption_button(c, {x + COPY_AS_PART.x - COPY_PART.x, y, COPY_AS_PART.w, 18}, "as", copy_as);
}

void draw_small_button(Canvas& c, Rect r, Look look)
{
    // The settings editor's cycle button: two arrows chasing each other.
    Rect in = button(c, r, look);
    // A pressed face moves its icon one pixel right and down. Every icon helper below takes the
    // same d.
    int d = look == Look::Pressed ? 1 : 0;
    // The arrow art is 9 columns by 8 rows. Its corner is offset from the middle of the face so
    // that the art sits roughly centred on it.
    int cx = in.x + in.w / 2 - 5 + d, cy = in.y + (in.h - 7) / 2 + d;
    draw_art(c, cx, cy,
             {"..####...",
              ".#....#.#",
              "#......##",
              "#.....###",
              "###.....#",
              "##......#",
              "#.#....#.",
              "...####.."},
             {{'#', MARK}});
}

namespace {

// --- small icons -------------------------------------------------------------------------

void close_icon(Canvas& c, Rect in, int d)
{
    // Two diagonals of 7 pixels make the cross. Each diagonal gets a second pixel beside it, so
    // the strokes are two pixels wide. The i < 6 test keeps that extra pixel inside the 7 columns:
    // at i = 6, x + i + 1 would fall on column 7.
    int x = in.x + (in.w - 7) / 2 + d, y = in.y + (in.h - 7) / 2 + d;
    for (int i = 0; i < 7; ++i) {
        plot(c, x + i, y + i, MARK);
        plot(c, x + 6 - i, y + i, MARK);
        if (i < 6) {
            plot(c, x + i + 1, y + i, MARK);
            plot(c, x + 5 - i, y + i, MARK);
        }
    }
}

void reread_icon(Canvas& c, Rect in, int d)
{
    // The art is 11 by 11, centred on the face and shifted by d.
    int x = in.x + (in.w - 11) / 2 + d, y = in.y + (in.h - 11) / 2 + d;
    draw_art(c, x, y,
             {"...#####...",
              "..#.....##.",
              ".#.......#.",
              "#.......###",
              "#........#.",
              "#..........",
              "#.........#",
              ".#.......#.",
              "..#.....#..",
              "...#####...",
              "..........."},
             {{'#', MARK}});
}

void page_end_icon(Canvas& c, Rect in, bool first, int d)
{
    // The icon is 7 by 5. For the first page, a bar on top has a triangle pointing up under it.
    // For the last page, a triangle pointing down rests on a bar along the bottom row.
    int x = in.x + (in.w - 7) / 2 + d, y = in.y + (in.h - 5) / 2 + d;
    if (first) {
        hline(c, x, y, 7, MARK);
        triangle(c, x + 3, y + 3, 3, Dir::Up, MARK);
    } else {
        triangle(c, x + 3, y + 1, 3, Dir::Down, MARK);
        hline(c, x, y + 4, 7, MARK);
    }
}

void page_button(Canvas& c, Rect r, bool first, Look look)
{
    Rect in = button(c, r, look);
    page_end_icon(c, in, first, look == Look::Pressed ? 1 : 0);
}

// A horizontal arrow: shaft and head, centred in `in`.
void side_arrow(Canvas& c, Rect in, Dir dir, int head, int shaft_len, int shaft_h, int d)
{
    // The arrow is centred on its total length. For example, with head 5, shaft 7 and a face 20
    // wide: total is 12, x0 = in.x + 4, and the arrow spans in.x+4 to in.x+15.
    int total = head + shaft_len;
    int x0 = in.x + (in.w - total) / 2 + d;
    int cy = in.y + in.h / 2 + d;
    // For a right arrow the shaft comes first and the head is centred head/2 past its end. For a
    // left arrow the head comes first and the shaft follows it.
    if (dir == Dir::Right) {
        fill(c, {x0, cy - shaft_h / 2, shaft_len, shaft_h}, MARK);
        triangle(c, x0 + shaft_len + head / 2, cy, head, Dir::Right, MARK);
    } else {
        triangle(c, x0 + head / 2, cy, head, Dir::Left, MARK);
        fill(c, {x0 + head, cy - shaft_h / 2, shaft_len, shaft_h}, MARK);
    }
}

void copy_panel_button(Canvas& c, Rect r, Dir dir, Look look)
{
    Rect in = button(c, r, look);
    side_arrow(c, in, dir, 5, 7, 3, look == Look::Pressed ? 1 : 0);
    // A bar at the arrow's tail: "this panel's directory, over there".
    int d = look == Look::Pressed ? 1 : 0;
    // 12 repeats side_arrow's head + shaft (5 + 7), so x0 here is the same left edge that
    // side_arrow computes. The bar therefore lines up with the arrow's tail.
    int total = 12;
    int x0 = in.x + (in.w - total) / 2 + d;
    // A right arrow's tail is at x0, so the bar goes 3 columns before it. A left arrow's tail is
    // at x0 + 12, so the bar goes 2 columns past it.
    int bx = dir == Dir::Right ? x0 - 3 : x0 + total + 2;
    // The bar is 9 rows, from in.h/2-4 to in.h/2+4, centred on the arrow's middle row.
    vline(c, bx, in.y + in.h / 2 - 4 + d, 9, MARK);
}

void exchange_button(Canvas& c, Rect r, Dir dir, Look look)
{
    Rect in = button(c, r, look);
    int d = look == Look::Pressed ? 1 : 0;
    // The normal look is one large arrow in `dir`, and d is 0 for it. The pressed look ignores
    // `dir`.
    if (look == Look::Normal) {
        side_arrow(c, in, dir, 9, 6, 7, 0);
        return;
    }
    // Pressed: the two panels trade places.
    Rect upper{in.x, in.y + in.h / 2 - 14, in.w, 12};
    Rect lower{in.x, in.y + in.h / 2 + 2, in.w, 12};
    side_arrow(c, upper, Dir::Right, 5, 8, 3, d);
    side_arrow(c, lower, Dir::Left, 5, 8, 3, d);
}

void floppy_icon(Canvas& c, int x, int y)
{
    draw_art(c, x, y,
             {"#############.",
              "#..########..#",
              "#..##...##...#",
              "#..##...##...#",
              "#..########..#",
              "#............#",
              "#.##########.#",
              "#.#oooooooo#.#",
              "#.#iiiiiiii#.#",
              "#.#oooooooo#.#",
              "#.#iiiiiiii#.#",
              "#.#oooooooo#.#",
              "##############"},
             {{'#', MARK}, {'o', FIELD}, {'i', SHADE_1}});
}

void drive_button(Canvas& c, Rect r, Look look)
{
    Rect in = button(c, r, look);
    int d = look == Look::Pressed ? 1 : 0;
    // The floppy art is 14 by 13, centred on the face and shifted by d. Its 'o' and 'i' rows
    // alternate FIELD and SHADE_1.
    floppy_icon(c, in.x + (in.w - 14) / 2 + d, in.y + (in.h - 13) / 2 + d);
}

void plate(Canvas& c, Rect r)
{
    // The plate's frame is SHADE_LIGHTEST on one side and SHADE_5 on the other, with the desk
    // colour inside.
    Rect in = rings(c, r, {{SHADE_LIGHTEST, SHADE_5}});
    fill(c, in, DESK);
}

// --- the main screen -------------------------------------------------------------------

void top_bar(Canvas& c)
{
    Rect in = button(c, CLOSE_BOX, Look::Normal);
    close_icon(c, in, 0);
    fill(c, STATUS_STRIP, PAPER);
    // The status strip gets a one-pixel frame outside it, in the same SHADE_5/SHADE_1 pair that
    // panel() uses around the rows.
    ring(c, {STATUS_STRIP.x - 1, STATUS_STRIP.y - 1, STATUS_STRIP.w + 2, STATUS_STRIP.h + 2}, SHADE_5,
         SHADE_1);
    caption_button(c, ABOUT_BUTTON, "About", Look::Normal);
}

void title_row(Canvas& c)
{
    draw_title_look(c, LEFT_TITLE.x, LEFT_TITLE.y, true);
    draw_title_look(c, RIGHT_TITLE.x, RIGHT_TITLE.y, false);
    reread_icon(c, button(c, REREAD_LEFT, Look::Normal), 0);
    reread_icon(c, button(c, REREAD_RIGHT, Look::Normal), 0);
}

// Column names over a panel's rows, at the columns of the row text.
void column_heads(Canvas& c, int x)
{
    // The heads sit one font row (12 pixels) above the panel. Columns count 8-pixel character
    // cells. Date starts at cell 13 and Attr at cell 22. Size is right-aligned so it ends at cell
    // 36, which is x + 288.
    int top = LEFT_PANEL.y - 12;
    caption(c, x, top, "Name", INK);
    caption(c, x + 13 * 8, top, "Date", INK);
    caption(c, x + 22 * 8, top, "Attr", INK);
    caption(c, x + 36 * 8 - caption_width("Size"), top, "Size", INK);
}

void panel(Canvas& c, Rect area, Rect track, Rect first, Rect last)
{
    fill(c, area, PANEL_PAPER);
    ring(c, {area.x - 1, area.y - 1, area.w + 2, area.h + 2}, SHADE_5, SHADE_1);
    rings(c, {track.x - 1, track.y - 1, track.w + 2, track.h + 2}, {{SHADE_5, SHADE_1}});
    fill(c, track, FIELD);
    page_button(c, first, true, Look::Normal);
    page_button(c, last, false, Look::Normal);
    column_heads(c, area.x + 2);
}

void middle_column(Canvas& c)
{
    // The three plates are 30 wide starting at x 305. That is exactly the gap between the left
    // half (0..305) and the right half (335..640) that info_row leaves open.
    plate(c, {305, 17, 30, 20});
    caption_centred(c, {306, 18, 28, 18}, "QM", MARK);
    caption_button(c, SELECT_ALL, "All", Look::Normal);
    caption_button(c, DESELECT_ALL, "Clr", Look::Normal);
    caption_button(c, INVERT_SELECTION, "Inv", Look::Normal);
    caption_button(c, SELECT_PATTERN, "*.*", Look::Normal);
    plate(c, {305, 117, 30, 27});
    copy_panel_button(c, COPY_LEFT_TO_RIGHT, Dir::Right, Look::Normal);
    exchange_button(c, EXCHANGE_ARROW, Dir::Right, Look::Normal);
    copy_panel_button(c, COPY_RIGHT_TO_LEFT, Dir::Left, Look::Normal);
    plate(c, {305, 267, 30, 59});
    drive_button(c, DRIVE_BUTTON, Look::Normal);
}

void info_row(Canvas& c)
{
    // The two 305-wide paper strips cover rows 356..382. Their labels sit on rows 357 and 370.
    fill(c, {0, 356, 305, 27}, PAPER);
    fill(c, {335, 356, 305, 27}, PAPER);
    for (int x : {4, 339}) {
        caption(c, x, 357, "Files", INK);
        caption(c, x, 370, "Bytes", INK);
    }
}

void button_grid(Canvas& c)
{
    // The table is indexed [col][row], so each inner list is one column of the grid, read from top
    // to bottom.
    static const char* const captions[5][5] = {
        {"Root", "Compare", "Relabel", "Options", "Exit"},
        {"Read", "View", "Play", "Text edit", "Hex edit"},
        {nullptr, "Rename", "Delete", "Move", "Make dir"},
        {"Attributes", "Search", "List", "Extract", "Pack"},
        {"Dir size", "Drive info", "Run", "Shell", "Format"}};
    // The grid area runs from row 383 down 97 rows to 480, the bottom of the canvas.
    fill(c, {0, 383, 640, 97}, DESK);
    for (int col = 0; col < 5; ++col)
        for (int row = 0; row < 5; ++row) {
            // The empty entry at column 2, row 0 leaves that cell to the split Copy/as slot drawn
            // at the end.
            if (!captions[col][row])
                continue;
            // The last column is one pixel wider (128) than the other four (127).
            int w = col == 4 ? 128 : 127;
            caption_button(c, {GRID_X[col], GRID_Y[row], w, 18}, captions[col][row], Look::Normal);
        }
    draw_copy_slot(c, GRID_X[2], GRID_Y[0], Look::Normal, Look::Normal);
}

// --- pieces under the left panel ---------------------------------------------------------

void pressed_looks(Canvas& c)
{
    // Each pressed icon gets d = 1 so it follows the face of its Look::Pressed button.
    close_icon(c, button(c, CLOSE_PRESSED, Look::Pressed), 1);
    caption_button(c, ABOUT_PRESSED, "About", Look::Pressed);
    reread_icon(c, button(c, REREAD_PRESSED, Look::Pressed), 1);
    copy_panel_button(c, COPY_L2R_PRESSED, Dir::Right, Look::Pressed);
    copy_panel_button(c, COPY_R2L_PRESSED, Dir::Left, Look::Pressed);
    caption_button(c, SELECT_ALL_PRESSED, "All", Look::Pressed);
    caption_button(c, DESELECT_PRESSED, "Clr", Look::Pressed);
    caption_button(c, INVERT_PRESSED, "Inv", Look::Pressed);
    caption_button(c, PATTERN_PRESSED, "*.*", Look::Pressed);
    exchange_button(c, EXCHANGE_PRESSED, Dir::Right, Look::Pressed);
    // This is the normal look with the arrow pointing left. The main screen itself only draws the
    // arrow pointing right.
    exchange_button(c, ARROW_TO_LEFT, Dir::Left, Look::Normal);
    page_button(c, FIRST_PAGE_PRESSED, true, Look::Pressed);
    page_button(c, LAST_PAGE_PRESSED, false, Look::Pressed);
    pressed_overlay(c, GRID_OVERLAY_127);
    pressed_overlay(c, GRID_OVERLAY_128);
    arrow_button(c, UP_ARROW_PRESSED, Dir::Up, Look::Pressed);
    arrow_button(c, DOWN_ARROW_PRESSED, Dir::Down, Look::Pressed);
}

void scroll_thumb_ends(Canvas& c)
{
    // Each end is 7 by 5. Its '0' corners are FIELD, the colour panel() fills the track with, so
    // the rounded corners blend into the track. In the top end 's' and 'd' are both SHADE_4; in
    // the bottom end 's' is SHADE_5.
    draw_art(c, THUMB_TOP.x, THUMB_TOP.y,
             {"0lllll0",
              "mlppppd",
              "mppppps",
              "mpppppd",
              "mpppppd"},
             {{'0', FIELD}, {'l', SHADE_1}, {'m', SHADE_2}, {'p', PAPER}, {'d', SHADE_4}, {'s', SHADE_4}});
    draw_art(c, THUMB_BOTTOM.x, THUMB_BOTTOM.y,
             {"mpppppd",
              "mpppppd",
              "mpppppd",
              "mssssss",
              "0sssss0"},
             {{'0', FIELD}, {'m', SHADE_2}, {'p', PAPER}, {'d', SHADE_4}, {'s', SHADE_5}});
}

void scroll_indicators(Canvas& c)
{
    fill(c, LEFT_INDICATOR, PAPER);
    fill(c, RIGHT_INDICATOR, PAPER);
    // Each indicator is a triangle at one end followed by 2-pixel dashes on a 3-pixel pitch. The
    // dashes start 5 columns in from the left and stop before the far edge. The right indicator
    // mirrors this from its right edge.
    triangle(c, LEFT_INDICATOR.x + 1, LEFT_INDICATOR.y + 2, 3, Dir::Left, MARK);
    for (int x = LEFT_INDICATOR.x + 5; x < LEFT_INDICATOR.right(); x += 3)
        hline(c, x, LEFT_INDICATOR.y + 2, 2, MARK);
    triangle(c, RIGHT_INDICATOR.right() - 1, RIGHT_INDICATOR.y + 2, 3, Dir::Right, MARK);
    for (int x = RIGHT_INDICATOR.right() - 6; x > RIGHT_INDICATOR.x; x -= 3)
        hline(c, x, RIGHT_INDICATOR.y + 2, 2, MARK);
}

// Titles, labels and messages: words on the face colour of the box they go into.
void label(Canvas& c, Rect r, std::string_view s)
{
    fill(c, r, PAPER);
    check_fit(s, r.w);
    // Each label is centred across its rect. Rects at least 14 rows tall are placed vertically by
    // caption_top; shorter rects get the text on their top row.
    caption(c, r.x + (r.w - caption_width(s)) / 2, r.h >= 14 ? caption_top(r.y, r.h) : r.y, s, INK);
}

void labels(Canvas& c)
{
    label(c, LABEL_COPY_AS_FILE, "Copy as:");
    label(c, TITLE_RELABEL, "Volume label:");
    label(c, LABEL_RENAME, "Rename:");
    label(c, LABEL_DIRECTORY, "Directory:");
    label(c, LABEL_PATTERN, "Select files:");
    label(c, TITLE_RUN, "Command line:");
    label(c, MESSAGE_NO_DISK, "No diskette!");
    label(c, MESSAGE_DRIVE_ERROR, "Drive error!");
    // The search title's first line, columns 15..99, is also the list
    // export's title: both ask for a file name.
    fill(c, TITLE_SEARCH, PAPER);
    // The caption is centred across TITLE_EXPORT's columns but drawn on TITLE_SEARCH's row, so
    // both titles read the same pixels.
    caption(c, TITLE_EXPORT.x + (TITLE_EXPORT.w - caption_width("File name:")) / 2, TITLE_SEARCH.y,
            "File name:", INK);
    std::string_view second = "(* for any text)";
    // The second line sits 14 rows below the first and is centred across the whole search title.
    caption(c, TITLE_SEARCH.x + (TITLE_SEARCH.w - caption_width(second)) / 2, TITLE_SEARCH.y + 14,
            second, INK);
}

void font_block(Canvas& c)
{
    // 210 glyphs, codes 30..239, are laid out 30 to a row over 7 rows, in 8x12 cells. For example,
    // code 100 is k = 70, which is column 10, row 2, at FONT_BLOCK + (80, 24). Set bits (bit 7
    // leftmost, via 0x80 >> col) are INK and clear bits are PANEL_PAPER, so every pixel of each
    // cell is written.
    for (int k = 0; k < 210; ++k) {
        int code = k + 30;
        int x = FONT_BLOCK.x + 8 * (k % 30), y = FONT_BLOCK.y + 12 * (k / 30);
        for (int row = 0; row < 12; ++row)
            for (int col = 0; col < 8; ++col)
                plot(c, x + col, y + row,
                     (qm_font8x12[code][row] & (0x80 >> col)) ? INK : PANEL_PAPER);
    }
}

void reader_frame_pieces(Canvas& c)
{
    // The digits select SHADE_1..SHADE_5 and 'p' selects the panel's paper, so one map serves all
    // the frame pieces.
    const std::initializer_list<std::pair<char, uint8_t>> shades = {
        {'1', SHADE_1}, {'2', SHADE_2}, {'3', SHADE_3}, {'4', SHADE_4}, {'5', SHADE_5}, {'p', PANEL_PAPER}};
    draw_art(c, READER_CORNER_TL.x, READER_CORNER_TL.y, {"1111", "2333", "2355", "234p"}, shades);
    draw_art(c, READER_CORNER_TR.x, READER_CORNER_TR.y, {"1114", "3334", "5234", "p234"}, shades);
    // The lower ends: the side strips end, then the button bar's left and
    // right edge; only 44 rows are ever drawn.
    draw_art(c, READER_END_BL.x, READER_END_BL.y, {"234p", "1111"}, shades);
    draw_art(c, READER_END_BR.x, READER_END_BR.y, {"p234", "1115"}, shades);
    // Rows 0-1 come from the end art, rows 2..42 (41 rows) repeat the side strip, and row 43
    // closes with SHADE_5. That makes 44 rows in all.
    for (int row = 2; row < 43; ++row) {
        draw_art(c, READER_END_BL.x, READER_END_BL.y + row, {"1333"}, shades);
        draw_art(c, READER_END_BR.x, READER_END_BR.y + row, {"3335"}, shades);
    }
    draw_art(c, READER_END_BL.x, READER_END_BL.y + 43, {"5555"}, shades);
    draw_art(c, READER_END_BR.x, READER_END_BR.y + 43, {"5555"}, shades);
}

void reader_info_buttons(Canvas& c)
{
    // Both looks of each button are drawn into rects of their own, so switching between them is a
    // copy from the picture.
    caption_button(c, READER_FIRST, "First", Look::Normal);
    caption_button(c, READER_LAST, "Last", Look::Normal);
    caption_button(c, READER_FIRST_PRESSED, "First", Look::Pressed);
    caption_button(c, READER_LAST_PRESSED, "Last", Look::Pressed);
}

// --- pieces under the right panel --------------------------------------------------------

void attributes_dialog(Canvas& c)
{
    Rect r = ATTRIBUTES_DIALOG;
    dialog_box(c, r);
    // The three buttons sit on a 31-row pitch (7, 38, 69) down the dialog's left side.
    draw_dialog_button(c, r.x + 7, r.y + 7, "OK");
    draw_dialog_button(c, r.x + 7, r.y + 38, "All");
    draw_dialog_button(c, r.x + 7, r.y + 69, "Cancel");
    static const struct {
        int y;
        const char* name;
    } boxes[] = {{10, "Subdirectories"}, {28, "Read-only"}, {45, "System"}, {62, "Hidden"}, {79, "Archive"}};
    for (auto b : boxes) {
        // Each 12x12 box has its name 6 columns to its right and one row lower.
        well(c, {r.x + 91, r.y + b.y, 12, 12});
        caption(c, r.x + 109, r.y + b.y + 1, b.name, INK);
    }
    // An etched line sets the tree option apart from the four attributes.
    hline(c, r.x + 84, r.y + 25, 126, SHADE_5);
    hline(c, r.x + 84, r.y + 26, 126, SHADE_1);
    // The two check mark shapes live in the read-only and system boxes.
    check_mark(c, CHECK_MARK_1.x, CHECK_MARK_1.y, 1);
    check_mark(c, CHECK_MARK_2.x, CHECK_MARK_2.y, 2);
}

void warning_icon(Canvas& c, int x, int y)
{
    // The art is 13 by 11: MARK outline with SHADE_LIGHTEST inside.
    draw_art(c, x, y,
             {"......#......",
              ".....#m#.....",
              ".....#m#.....",
              "....#mmm#....",
              "....#m#m#....",
              "...#mm#mm#...",
              "...#mm#mm#...",
              "..#mmmmmmm#..",
              "..#mmm#mmm#..",
              ".#mmmmmmmmm#.",
              "#############"},
             {{'#', MARK}, {'m', SHADE_LIGHTEST}});
}

void drive_error_box(Canvas& c)
{
    Rect r = DRIVE_ERROR_BOX;
    dialog_box(c, r);
    draw_dialog_button(c, r.x + 7, r.y + 7, "OK");
    warning_icon(c, r.x + 81, r.y + 14);
}

void standard_box(Canvas& c)
{
    Rect r = STANDARD_BOX;
    dialog_box(c, r);
    draw_dialog_button(c, r.x + 7, r.y + 7, "OK");
    // The two buttons here are 29 rows apart (7 and 36), closer than the attributes dialog's 31. A
    // 115x13 well sits beside them.
    draw_dialog_button(c, r.x + 7, r.y + 36, "Cancel");
    well(c, {r.x + 90, r.y + 43, 115, 13});
}

void reader_buttons(Canvas& c)
{
    caption_button(c, READER_PAGE_UP, "PgUp", Look::Normal);
    caption_button(c, READER_PAGE_DOWN, "PgDn", Look::Normal);
    caption_button(c, READER_PAGE_UP_PRESSED, "PgUp", Look::Pressed);
    caption_button(c, READER_PAGE_DOWN_PRESSED, "PgDn", Look::Pressed);
    draw_dialog_button(c, READER_EXIT.x, READER_EXIT.y, "Exit");
}

void dialog_buttons(Canvas& c)
{
    draw_dialog_button(c, DELETE_CONFIRM.x, DELETE_CONFIRM.y, "Delete");
    draw_dialog_button(c, DELETE_CANCEL.x, DELETE_CANCEL.y, "Cancel");
    caption_button(c, ALL_PRESSED, "All", Look::Pressed);
    pressed_overlay(c, BUTTON_OVERLAY_69);
    arrow_button(c, FORMAT_DOWN_ARROW, Dir::Down, Look::Normal);
    drive_button(c, DRIVE_PRESSED, Look::Pressed);
}

// --- pointer shapes ----------------------------------------------------------------------

uint8_t cube(int r, int g, int b) { return static_cast<uint8_t>(64 + r * 30 + g * 5 + b); }

// 'o' is the outline and 'f' the fill. '.' and the space past each row's end are left as the
// square was. The shape is 17 rows, at most 11 wide.
const std::initializer_list<const char*> kArrow = {
    "o",
    "oo",
    "ofo",
    "offo",
    "offfo",
    "offffo",
    "offfffo",
    "offffffo",
    "offfffffo",
    "offffffffo",
    "offfffooooo",
    "offoffo",
    "ofo.offo",
    "oo..offo",
    "o....offo",
    ".....offo",
    "......oo"};

const std::initializer_list<const char*> kSmallArrow = {
    "o",
    "oo",
    "ofo",
    "offo",
    "offfo",
    "offffo",
    "offfffo",
    "offoooo",
    "ofofo",
    "oo.ofo",
    "o..ofo",
    "....o"};

void pointer_shapes(Canvas& c)
{
    // at(n) gives square n's left edge: square 1 is at POINTER_X0, and each following square is
    // POINTER_STEP further right.
    auto at = [](int n) { return POINTER_X0 + (n - 1) * POINTER_STEP; };
    int y = POINTER_Y;
    // All 14 squares are cleared to index 0 first, so any pixel the art leaves untouched reads as
    // 0.
    for (int n = 1; n <= 14; ++n)
        fill(c, {at(n), y, POINTER_SIZE, POINTER_SIZE}, 0);
    draw_art(c, at(1), y, kArrow, {{'o', BLACK}, {'f', WHITE}});
    draw_art(c, at(2), y, kArrow, {{'o', WHITE}, {'f', BLACK}});
    draw_art(c, at(3), y, kSmallArrow, {{'o', BLACK}, {'f', WHITE}});
    // cube(5, 5, 0) is 64 + 150 + 25 = 239. Each component steps the index by 30, 5 and 1.
    draw_art(c, at(4), y, kArrow, {{'o', BLACK}, {'f', cube(5, 5, 0)}});
    // 5: white with a drop shadow (drawn apart, so the shadow stays in its square).
    Canvas shadowed(POINTER_SIZE, POINTER_SIZE, 0);
    draw_art(shadowed, 2, 2, kArrow, {{'o', GREY}, {'f', GREY}});
    draw_art(shadowed, 0, 0, kArrow, {{'o', BLACK}, {'f', WHITE}});
    copy_rect(c, at(5), y, shadowed, {0, 0, POINTER_SIZE, POINTER_SIZE});
    draw_art(c, at(6), y, kArrow, {{'o', BLACK}, {'f', cube(0, 4, 4)}});
    draw_art(c, at(7), y, kSmallArrow, {{'o', WHITE}, {'f', BLACK}});
    // 8: a solid triangle.
    draw_art(c, at(8), y,
             {"o", "oo", "ofo", "offo", "offfo", "offffo", "offfffo", "offffffo", "offfffffo",
              "offffffffo", "oooooooooooo"},
             {{'o', BLACK}, {'f', WHITE}});
    draw_art(c, at(9), y, kArrow, {{'o', WHITE}, {'f', cube(5, 0, 0)}});
    draw_art(c, at(10), y, kArrow, {{'o', BLACK}, {'f', cube(1, 4, 0)}});
    // 11: a thin arrow.
    draw_art(c, at(11), y,
             {"wwwwwww", "wbbbbbw", "wbbbbw.", "wbbbw..", "wbbbbw.", "wbwwbbw", "ww..wbbw",
              "w....wbbw", "......wbbw", ".......wbbw", "........wbbw", ".........wbbw",
              "..........wbw", "...........ww"},
             {{'w', WHITE}, {'b', BLACK}});
    // 12: a pencil writing at its tip.
    draw_art(c, at(12), y,
             {"bb", "bwb", ".bwwb", ".bwwyb", "..byyyb", "...byyyb", "....byyyb", ".....byyyb",
              "......byyyb", ".......byyyb", "........byyrb", ".........byrrb", "..........brrb",
              "...........bb"},
             {{'b', BLACK}, {'w', WHITE}, {'y', cube(5, 4, 0)}, {'r', cube(4, 0, 0)}});
    // 13: the arrow asking a question.
    draw_art(c, at(13), y, kSmallArrow, {{'o', BLACK}, {'f', WHITE}});
    // The question mark goes 9 columns right of and 6 rows below the small arrow's corner.
    draw_art(c, at(13) + 9, y + 6,
             {".ooooo.", "ooffooo", "oofoofo", "ooooffo", "...offo", "...ooo.", "...ofo.", "...ooo."},
             {{'o', BLACK}, {'f', WHITE}});
    // 14: the arrow at work (an hourglass beside it).
    draw_art(c, at(14), y, kSmallArrow, {{'o', BLACK}, {'f', WHITE}});
    // The hourglass goes 9 columns right and 5 rows down from the small arrow's corner.
    draw_art(c, at(14) + 9, y + 5,
             {"ooooooo", "offfffo", ".ofyfo.", "..oyo..", "..ofo..", ".offfo.", "ofyyyfo", "ooooooo"},
             {{'o', BLACK}, {'f', WHITE}, {'y', cube(5, 4, 0)}});
}

}  // namespace

Canvas draw_main_picture()
{
    // The canvas starts as desk everywhere, so any area no step draws stays desk.
    Canvas c(640, 480, DESK);
    top_bar(c);
    title_row(c);
    panel(c, LEFT_PANEL, LEFT_TRACK, FIRST_PAGE_LEFT, LAST_PAGE_LEFT);
    panel(c, RIGHT_PANEL, RIGHT_TRACK, FIRST_PAGE_RIGHT, LAST_PAGE_RIGHT);
    middle_column(c);
    info_row(c);
    button_grid(c);

    // Under the left panel.
    pressed_looks(c);
    scroll_thumb_ends(c);
    scroll_indicators(c);
    draw_title_look(c, TITLE_ACTIVE.x, TITLE_ACTIVE.y, true);
    draw_title_look(c, TITLE_INACTIVE.x, TITLE_INACTIVE.y, false);
    labels(c);
    font_block(c);
    reader_frame_pieces(c);
    // Under the left info areas.
    reader_info_buttons(c);
    // Under the right panel.
    attributes_dialog(c);
    drive_error_box(c);
    standard_box(c);
    reader_buttons(c);
    dialog_buttons(c);
    pointer_shapes(c);
    return c;
}
