/*
 * Renders PNG contact sheets of the program's screens by pasting regions of the generated main,
 * box and blanker pictures onto a copy of the main picture, in the same way as the block and
 * sprite copies below. Pictures draws the three source canvases once. Each screen builder starts
 * from main_screen, then adds dialog pieces, pressed-button overlays and text set with the main
 * picture's own glyph cells. read_highlights has to run before any main_screen call so file rows
 * get their per-extension colours. write_contact_sheets sends each canvas through save, which
 * scales it up and maps it through a palette, and returns the number of files that could not be
 * written.
 */
#include "pictures/contact_sheet.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "screen/layout.h"
#include "pictures/palette.h"
#include "pictures/pictures.h"
#include "pictures/png.h"

using namespace main_pic;

namespace {

// Each picture is drawn once when Pictures is built; every builder reads them through a const
// reference.
struct Pictures {
    Canvas main = draw_main_picture();
    Canvas box = draw_box_picture();
    Canvas blanker = draw_blanker_picture();
};

// --- the program's drawing operations on a 640x480 screen ---------------------------

void put_block(Canvas& s, const Canvas& pic, int sx, int sy, int w, int h, int dx, int dy)
{
    // A plain block copy of a w x h source region; put_sprite is the same except that source
    // pixels of 0 are skipped.
    copy_rect(s, dx, dy, pic, {sx, sy, w, h});
}

void put_sprite(Canvas& s, const Canvas& pic, int sx, int sy, int w, int h, int dx, int dy)
{
    copy_rect(s, dx, dy, pic, {sx, sy, w, h}, true);
}

// draw_text with the glyph cells of the main picture (pixel 21 paper, else ink).
void draw_text(Canvas& s, const Pictures& p, int x, int y, const std::string& t, uint8_t ink, uint8_t paper)
{
    int cell = 0;
    for (unsigned char ch : t) {
        // Codes below 32 and 255 become 32, and codes of 240 and above become 158. The glyph grid
        // is 30 cells wide and starts at code 30, so 'A' (65) gives k = 35, gx = 64 and gy = 278.
        int code = ch < 32 || ch == 255 ? 32 : (ch >= 240 ? 158 : ch);
        int k = code - 30;
        int gx = 24 + (k % 30) * 8, gy = 266 + (k / 30) * 12;
        for (int row = 0; row < 12; ++row)
            for (int col = 0; col < 8; ++col)
                plot(s, x + cell * 8 + col, y + row, p.main.at(gx + col, gy + row) == PANEL_PAPER ? paper : ink);
        ++cell;
    }
}

void status_show(Canvas& s, const Pictures& p, const std::string& m)
{
    // The whole status line is cleared first so that a shorter message leaves no old text behind.
    fill(s, STATUS_LINE, PAPER);
    draw_text(s, p, STATUS_TEXT_X, STATUS_TEXT_Y, m, INK, PAPER);
}

// A grid button under the panels drawn pressed.
void press_grid(Canvas& s, const Pictures& p, int col, int row)
{
    const Rect b = grid_button(col, row);
    // Grid buttons come in two widths, and the overlay is chosen by width: GRID_OVERLAY_128's
    // width, otherwise GRID_OVERLAY_127.
    const Rect& overlay = b.w == GRID_OVERLAY_128.w ? GRID_OVERLAY_128 : GRID_OVERLAY_127;
    put_sprite(s, p.main, overlay.x, overlay.y, b.w, b.h, b.x, b.y);
}

// OK or Cancel of the standard box drawn pressed.
void press_box_button(Canvas& s, const Pictures& p, Rect b)
{
    // The same overlay region serves both OK and Cancel, copied at the size of b.
    put_sprite(s, p.main, BUTTON_OVERLAY_69.x, BUTTON_OVERLAY_69.y, b.w, b.h, b.x, b.y);
}

// --- the main screen -----------------------------------------------------------------

struct Row {
    // 'C' rows take STRUCTURES ink, 'D' and 'd' take DIRECTORIES, and the rest are coloured by
    // extension; the lower-case kinds are drawn on SELECT_PAPER.
    char kind;
    const char* text;
};

const std::vector<Row> kLeftRows = {
    {'C', ".            12/03/96 ----D    <DIR>"},
    {'C', "..           12/03/96 ----D    <DIR>"},
    {'D', "DOS          11/02/96 ----D    <DIR>"},
    {'d', "GAMES        01/05/96 ----D    <DIR>"},
    {'D', "WINDOWS      03/01/96 ----D    <DIR>"},
    {'F', "autoexec.bat 12/03/96 ---A-      412"},
    {'f', "command.com  09/30/93 ---A-    54619"},
    {'F', "config.sys   12/03/96 ---A-      288"},
    {'f', "io.sys       09/30/93 RSHA-    40774"},
    {'f', "readme.txt   02/14/96 ---A-     9215"},
    {'F', "setup.exe    02/14/96 ---A-   120530"},
    {'f', "photo.gif    05/21/96 ---A-    31102"},
    {'F', "games.zip    05/21/96 ---A-   802117"},
    {'f', "main.c       06/02/96 ---A-     4410"},
    {'F', "sound.mp3    06/02/96 ---A-  2211003"},
    {'f', "setup.cfg    06/02/96 ---A-      310"},
    {'F', "old.bak      06/02/96 ---A-      310"},
};

// The panel colours of the configuration's HLIGHTS lines, by extension.
std::map<std::string, uint8_t> highlights;

// Only lines between "HLIGHTS:" and a line "#" count, and each must hold "key=number"; lines
// without '=' are ignored. A later duplicate key replaces an earlier one. atoi gives 0 for a
// non-number, and the cast keeps the low byte, so 300 becomes 44. A file that cannot be opened
// adds nothing.
void read_highlights(const std::string& config)
{
    std::ifstream f(config);
    std::string line;
    bool in = false;
    while (std::getline(f, line)) {
        if (line == "HLIGHTS:") {
            in = true;
            continue;
        }
        if (in && line == "#")
            break;
        const std::size_t eq = line.find('=');
        if (in && eq != std::string::npos)
            highlights[line.substr(0, eq)] = static_cast<uint8_t>(std::atoi(line.c_str() + eq + 1));
    }
}

uint8_t file_ink(const std::string& row)
{
    // The extension is taken after the first dot of the name, so "games.zip" looks up "zip". Rows
    // whose extension has no entry get INK.
    const std::string name = row.substr(0, row.find(' '));
    const std::size_t dot = name.find('.');
    auto it = highlights.find(dot == std::string::npos ? "" : name.substr(dot + 1));
    return it != highlights.end() ? it->second : INK;
}

void thumb(Canvas& s, const Pictures& p, int x, int top, int height, bool held)
{
    // The whole 7-wide, 294-high track is cleared before the thumb's end caps, side lines and face
    // are drawn.
    fill(s, {x, 49, 7, 294}, 0);
    put_block(s, p.main, 144, 58, 7, 5, x, top);
    put_block(s, p.main, 144, 64, 7, 5, x, top + height - 5);
    vline(s, x, top + 5, height - 10, SHADE_2);
    vline(s, x + 6, top + 5, height - 10, SHADE_4);
    fill(s, {x + 1, top + 1, 5, height - 2}, held ? THUMB_HELD : PAPER);
}

void panel_rows(Canvas& s, const Pictures& p, int x, const std::vector<Row>& rows)
{
    int r = 0;
    for (const Row& row : rows) {
        std::string t = row.text;
        // Padding to 36 and then taking 36 characters means each row overwrites the full panel
        // width.
        if (t.size() < 36)
            t.resize(36, ' ');
        uint8_t ink = row.kind == 'C' ? STRUCTURES : (row.kind == 'D' || row.kind == 'd') ? DIRECTORIES : file_ink(t);
        uint8_t paper = (row.kind == 'd' || row.kind == 'f') ? SELECT_PAPER : PANEL_PAPER;
        draw_text(s, p, x, view_row_y(r), t.substr(0, 36), ink, paper);
        ++r;
    }
}

Canvas main_screen(const Pictures& p, bool left_active = true)
{
    // The screen starts as a copy of the main picture, and its totals, summary and panel areas are
    // cleared before new content goes in.
    Canvas s = p.main;
    fill(s, LEFT_TOTALS, PAPER);
    fill(s, LEFT_SUMMARY, PAPER);
    fill(s, LEFT_PANEL, PANEL_PAPER);
    fill(s, RIGHT_PANEL, PANEL_PAPER);
    // The active and inactive title looks swap with left_active.
    const Rect& left_look = left_active ? TITLE_ACTIVE : TITLE_INACTIVE;
    const Rect& right_look = left_active ? TITLE_INACTIVE : TITLE_ACTIVE;
    put_block(s, p.main, left_look.x, left_look.y, LEFT_TITLE.w, LEFT_TITLE.h, LEFT_TITLE.x, LEFT_TITLE.y);
    put_block(s, p.main, right_look.x, right_look.y, RIGHT_TITLE.w, RIGHT_TITLE.h, RIGHT_TITLE.x, RIGHT_TITLE.y);
    draw_text(s, p, HEADER_TEXT_X[1], HEADER_TEXT_Y, "C:\\                 123456789", INK, 0);
    draw_text(s, p, HEADER_TEXT_X[2], HEADER_TEXT_Y, "C:GAMES            123456789", INK, 0);
    panel_rows(s, p, ROW_TEXT_X[1], kLeftRows);
    std::vector<Row> right;
    for (int i = 0; i < 25; ++i) {
        // The buffer is static so the char pointers stored in right still point to valid text
        // after this loop.
        static char buf[25][40];
        std::snprintf(buf[i], sizeof buf[i], "level%02d.dat  04/%02d/96 ---A- %8d", i, i % 28 + 1, 1000 * i + 17);
        // Row 0 is a 'C' row, and rows 3, 10, 17 and 24 are the selected 'f' kind.
        right.push_back({i == 0 ? 'C' : (i % 7 == 3 ? 'f' : 'F'), buf[i]});
    }
    panel_rows(s, p, ROW_TEXT_X[2], right);
    thumb(s, p, 296, 49, 294, false);
    // The right thumb is 294 * 25 / 30 = 245 high, starting 40 pixels down.
    thumb(s, p, 631, 49 + 40, 294 * 25 / 30, false);
    // The exchange arrow is only pasted when the left panel is active.
    if (left_active)
        put_block(s, p.main, ARROW_TO_LEFT.x, ARROW_TO_LEFT.y, EXCHANGE_ARROW.w, EXCHANGE_ARROW.h, EXCHANGE_ARROW.x,
                  EXCHANGE_ARROW.y);
    draw_text(s, p, 53, 357, "         7/3", INK, PAPER);
    draw_text(s, p, 53, 370, "         105308", INK, PAPER);
    draw_text(s, p, 207, 357, "2/1", INK, PAPER);
    draw_text(s, p, 207, 370, "95393", INK, PAPER);
    fill(s, RIGHT_SUMMARY_CLEAR, PAPER);
    draw_text(s, p, 388, 357, "         29/0", INK, PAPER);
    draw_text(s, p, 388, 370, "         435493", INK, PAPER);
    draw_text(s, p, 542, 357, "4/0", INK, PAPER);
    draw_text(s, p, 542, 370, "72072", INK, PAPER);
    draw_text(s, p, STATUS_TEXT_X, STATUS_TEXT_Y, "Welcome to Quenzor Manager v1.3!                      Run mode: MS-Dos", INK, PAPER);
    return s;
}

// --- dialogs --------------------------------------------------------------------------

void standard_box(Canvas& s, const Pictures& p)
{
    const Rect at = STANDARD_BOX_PLACE;
    put_block(s, p.main, STANDARD_BOX.x, STANDARD_BOX.y, at.w, at.h, at.x, at.y);
}

void field(Canvas& s, const Pictures& p, const std::string& t)
{
    fill(s, BOX_FIELD, 0);
    // The text is followed by one extra character cell, code 0x80, drawn through the same glyph
    // grid.
    draw_text(s, p, BOX_TEXT_X, BOX_TEXT_Y, t + '\x80', INK, 0);
}

void line_entry_box(Canvas& s, const Pictures& p, int title_sx, int title_sy, int tw, int th, int tx, int ty,
                    const std::string& t)
{
    // The box is stretched horizontally: its left 100 and right 30 columns are copied to x 120 and
    // 490, and the 270 columns in between are rebuilt by the horizontal strips below.
    put_block(s, p.main, 338, 213, 100, 69, 120, 220);
    put_block(s, p.main, 528, 213, 30, 69, 490, 220);
    const struct {
        int y, h;
        uint8_t c;
    } strips[] = {{220, 1, 5}, {221, 1, 21}, {222, 2, SHADE_1}, {224, 37, PAPER}, {261, 2, SHADE_5},
                  {263, 13, 0}, {276, 2, SHADE_1}, {278, 7, PAPER}, {285, 2, SHADE_5}, {287, 1, 21},
                  {288, 1, 5}};
    for (auto st : strips)
        fill(s, {220, st.y, 270, st.h}, st.c);
    put_block(s, p.main, title_sx, title_sy, tw, th, tx, ty);
    fill(s, LINE_BOX_FIELD, 0);
    draw_text(s, p, LINE_BOX_FIELD.x, LINE_BOX_FIELD.y, t + '\x80', INK, 0);
}

void check(Canvas& s, const Pictures& p, int x, int y, int shape)
{
    // A 12x12 mark from the main picture: the source row is 95 for shape 2 and 78 for anything
    // else.
    put_block(s, p.main, 429, shape == 2 ? 95 : 78, 12, 12, x, y);
}

Canvas attributes(const Pictures& p)
{
    Canvas s = main_screen(p);
    press_grid(s, p, 3, 0);
    put_block(s, p.main, 338, 50, 220, 101, 228, 185);
    // The five check boxes are cleared before marks are placed in two of them.
    for (int y : {195, 213, 230, 247, 264})
        fill(s, {319, y, 12, 12}, 0);
    check(s, p, 319, 213, 1);
    check(s, p, 319, 264, 1);
    put_sprite(s, p.main, 559, 158, 69, 25, 235, 223);
    status_show(s, p, "Changing attributes of file io.sys");
    draw_text(s, p, 460, 3, "(<ESC> -> Abort)", INK, PAPER);
    return s;
}

Canvas small_dialogs(const Pictures& p, int which)
{
    Canvas s = main_screen(p);
    // Values of which outside 0 to 9 give the plain main screen.
    switch (which) {
    case 0:  // select by pattern, OK pressed
        put_block(s, p.main, 200, 111, 30, 20, 305, 97);
        standard_box(s, p);
        put_block(s, p.main, 99, 221, 79, 15, 317, 144);
        field(s, p, "*.TXT");
        press_box_button(s, p, BOX_OK_BUTTON);
        break;
    case 1:  // search
        press_grid(s, p, 3, 1);
        standard_box(s, p);
        put_block(s, p.main, 99, 236, 116, 28, 298, 134);
        field(s, p, "READ*.*");
        break;
    case 2:  // rename, long names, text scrolled both ways
        press_grid(s, p, 2, 1);
        standard_box(s, p);
        put_block(s, p.main, 95, 208, 50, 12, 330, 140);
        fill(s, BOX_FIELD, 0);
        draw_text(s, p, BOX_TEXT_X, BOX_TEXT_Y, "ng file name w", INK, 0);
        // The cursor bar moves 5 cells, 8 * 5 = 40 pixels, to the right.
        fill(s, {BOX_CURSOR_BAR.x + 8 * 5, BOX_CURSOR_BAR.y, BOX_CURSOR_BAR.w, BOX_CURSOR_BAR.h}, INK);
        put_block(s, p.main, LEFT_INDICATOR.x, LEFT_INDICATOR.y, LEFT_INDICATOR.w, LEFT_INDICATOR.h, BOX_LEFT_MORE.x,
                  BOX_LEFT_MORE.y);
        put_block(s, p.main, RIGHT_INDICATOR.x, RIGHT_INDICATOR.y, RIGHT_INDICATOR.w, RIGHT_INDICATOR.h,
                  BOX_RIGHT_MORE.x, BOX_RIGHT_MORE.y);
        press_box_button(s, p, BOX_CANCEL_BUTTON);
        break;
    case 3:  // copy as, file
        put_block(s, p.box, 261, 53, 127, 18, 256, 384);
        standard_box(s, p);
        put_block(s, p.main, 5, 180, 86, 12, 311, 144);
        field(s, p, "README.BAK");
        break;
    case 4:  // make directory
        press_grid(s, p, 2, 4);
        standard_box(s, p);
        put_block(s, p.main, 192, 208, 84, 12, 313, 144);
        field(s, p, "NEWDIR");
        break;
    case 5:  // delete confirmation
        press_grid(s, p, 2, 2);
        standard_box(s, p);
        fill(s, {214, 129, 212, 61}, PAPER);
        put_block(s, p.main, 559, 77, 69, 25, 217, 132);
        put_block(s, p.main, 559, 131, 69, 25, 217, 161);
        put_block(s, p.box, 286, 98, 104, 40, 306, 140);
        break;
    case 6:  // relabel
        press_grid(s, p, 0, 2);
        standard_box(s, p);
        put_block(s, p.main, 5, 193, 112, 12, 300, 144);
        field(s, p, "<UNLABELED>");
        break;
    case 7:  // pack
        press_grid(s, p, 3, 4);
        standard_box(s, p);
        put_block(s, p.box, 298, 0, 89, 32, 310, 131);
        field(s, p, "BACKUP.ZIP");
        break;
    case 8:  // run
        press_grid(s, p, 4, 2);
        line_entry_box(s, p, 180, 221, 87, 11, 300, 238, "EDIT README.TXT");
        put_sprite(s, p.main, 559, 239, 69, 25, 127, 227);
        break;
    case 9:  // list export
        line_entry_box(s, p, 114, 236, 85, 10, 301, 238, "C:\\LIST.TXT");
        status_show(s, p, "Enter list name with full path.");
        break;
    }
    return s;
}

Canvas drives(const Pictures& p, bool with_error)
{
    Canvas s = main_screen(p);
    put_block(s, p.box, 0, 342, 169, 129, 240, 181);
    put_block(s, p.main, 596, 295, 30, 57, 305, 326);
    fill(s, {248, 207, 23, 17}, PAPER);  // top is 0: the up arrow is hidden
    const char* rows[5] = {"A: Drive A     ", "B: Drive B     ", "C: SYSTEM      ", "D: DATA        ",
                           "E: CD_GAMES    "};
    for (int i = 0; i < 5; ++i)
        draw_text(s, p, 278, 211 + 12 * i, rows[i], i == 2 ? 7 : INK, i == 3 ? SELECT_PAPER : 0);
    put_block(s, p.main, 140, 116, 23, 17, 248, 257);
    if (with_error) {
        put_block(s, p.main, 338, 152, 220, 39, 210, 225);
        put_block(s, p.main, 5, 235, 93, 12, 307, 239);
        // The second message is built in a copy of the screen holding the first box with a
        // different text block, then copied 40 pixels below the first message.
        Canvas other = s;
        put_block(other, p.main, 5, 248, 92, 15, 307, 239);
        put_block(s, other, 210, 225, 220, 39, 210, 265);  // the second message, shown below
        put_sprite(s, p.main, 559, 239, 69, 25, 217, 272);
    }
    return s;
}

Canvas format(const Pictures& p)
{
    Canvas s = main_screen(p);
    press_grid(s, p, 4, 4);
    put_block(s, p.box, 0, 0, 220, 165, 210, 138);
    check(s, p, 282, 150, 1);
    check(s, p, 282, 186, 1);
    draw_text(s, p, 234, 184, "C:", INK, PAPER);
    fill(s, {262, 247, 116, 13}, 0);
    // Building a std::string first makes + append the character; "DATA" + '\x80' would offset the
    // pointer instead.
    draw_text(s, p, 264, 248, std::string("DATA") + '\x80', INK, 0);
    put_block(s, p.main, 140, 97, 23, 17, 230, 163);
    put_block(s, p.box, 222, 0, 75, 25, 348, 271);
    return s;
}

Canvas options(const Pictures& p)
{
    Canvas s = main_screen(p);
    press_grid(s, p, 0, 3);
    put_block(s, p.box, 184, 166, 161, 91, 240, 195);
    put_sprite(s, p.box, 223, 72, 69, 25, 322, 224);
    return s;
}

Canvas presets_dialog(const Pictures& p)
{
    Canvas s = main_screen(p);
    put_block(s, p.box, 0, 166, 183, 175, 228, 153);
    put_block(s, p.box, 9, 192, 39, 13, 237, 179);
    put_sprite(s, p.box, 223, 116, 39, 13, 279, 163);
    put_sprite(s, p.box, 223, 98, 43, 17, 285, 200);
    put_sprite(s, p.box, 223, 98, 43, 17, 237, 277);
    // Each value is a slider position: every bar is cleared over 70 rows, and its 7x7 knob goes at
    // 270 minus the value.
    int comp[3] = {63, 50, 20};
    for (int k = 0; k < 3; ++k) {
        fill(s, {341 + 18 * k, 207, 7, 70}, 0);
        put_block(s, p.box, 113, 283, 7, 7, 341 + 18 * k, 270 - comp[k]);
    }
    fill(s, {341, 199, 43, 4}, 47);
    put_sprite(s, p.main, 559, 239, 69, 25, 235, 296);
    return s;
}

Canvas settings(const Pictures& p, int page)
{
    Canvas s = main_screen(p);
    put_block(s, p.box, 346, 181, 294, 184, 173, 148);
    fill(s, {182, 176, 276, 100}, PANEL_PAPER);
    static const char* help[5][8] = {
        {"Mouse 'XSPEED' and 'YSPEED'.", "", "This setting defines how fast", "mouse pointer moves on the screen.",
         "", "Limits: 1...127   Default: 127", "If 127 is not enough, change your", "mouse driver settings."},
        {"'ASK_DELETE'", "", "Ask permission to delete entire", "directory structures.", "", "Default: Yes", "", ""},
        {"'ATTRIB_CHECK_SHAPE'", "", "This is 'check mark shape'.", "It will be used in format and",
         "attribute gadgets.", "", "", ""},
        {"Default flags for format command.", "", "Quick - Yes", "System - No ", "Unconditional - Yes",
         "Check bad clusters - No ", "", ""},
        {"'DATE_BCHAR'", "", "Character between date stamp", "numbers in directory listings.", "", "", "", ""}};
    // Empty help lines are skipped, which leaves the panel paper showing.
    for (int i = 0; i < 8; ++i)
        if (help[page][i][0])
            draw_text(s, p, 184, 178 + 12 * i, help[page][i], INK, PANEL_PAPER);
    fill(s, {181, 278, 254, 21}, PAPER);
    if (page == 0)
        fill(s, {436, 156, 23, 17}, PAPER);
    // Only the page's own value control is drawn; pages outside 0 to 4 get none, although
    // help[page] has already been read above.
    switch (page) {
    case 0:
        for (int x : {225, 325})
            put_block(s, p.box, 466, 368, 88, 17, x, 280);
        fill(s, {227, 282, 55, 13}, 0);
        draw_text(s, p, 228, 283, "127", INK, 0);
        fill(s, {327, 282, 55, 13}, 0);
        draw_text(s, p, 328, 283, "64_", INK, 0);
        put_sprite(s, p.box, 349, 385, 26, 13, 386, 282);
        break;
    case 1:
        put_block(s, p.box, 348, 369, 57, 15, 291, 281);
        put_sprite(s, p.box, 349, 385, 26, 13, 292, 282);
        break;
    case 2:
        put_block(s, p.box, 409, 369, 54, 16, 293, 281);
        put_block(s, p.main, 429, 95, 12, 12, 295, 283);
        put_sprite(s, p.box, 428, 386, 34, 13, 312, 282);
        break;
    case 3:
        for (int x : {246, 284, 322, 360})
            put_block(s, p.box, 571, 370, 34, 13, x, 282);
        put_sprite(s, p.box, 428, 386, 34, 13, 284, 282);
        break;
    case 4:
        put_block(s, p.box, 558, 369, 48, 15, 296, 281);
        fill(s, {297, 282, 10, 13}, 0);
        draw_text(s, p, 299, 283, "/", INK, 0);
        break;
    }
    put_block(s, p.main, 140, 116, 23, 17, 436, 279);
    return s;
}

Canvas compare(const Pictures& p)
{
    Canvas s = main_screen(p);
    press_grid(s, p, 0, 1);
    put_block(s, p.box, 230, 258, 115, 129, 263, 141);
    put_sprite(s, p.box, 293, 139, 97, 18, 272, 204);
    return s;
}

Canvas about_and_keys(const Pictures& p, bool keys)
{
    Canvas s = main_screen(p);
    if (keys) {
        put_block(s, p.box, 417, 212, 210, 92, 215, 146);
        put_block(s, p.box, 417, 400, 210, 27, 215, 238);
    } else {
        put_block(s, p.main, 6, 77, 46, 17, 594, 0);
        put_block(s, p.box, 392, 0, 248, 180, 196, 142);
        status_show(s, p, "Remember to read README file!");
    }
    return s;
}

Canvas reader(const Pictures& p)
{
    Canvas s = main_screen(p);
    // Everything below row 17 is replaced by the reader's panel and its shaded frame.
    fill(s, {0, 17, 640, 463}, PANEL_PAPER);
    put_block(s, p.main, 284, 305, 4, 4, 0, 17);
    put_block(s, p.main, 289, 305, 4, 4, 636, 17);
    put_block(s, p.main, 284, 310, 4, 44, 0, 436);
    put_block(s, p.main, 289, 310, 4, 44, 636, 436);
    const struct {
        int y, h;
        uint8_t c;
    } hs[] = {{17, 1, SHADE_1}, {18, 1, SHADE_3}, {19, 1, SHADE_5}, {437, 1, SHADE_1}, {438, 41, SHADE_3},
              {479, 1, SHADE_5}};
    for (auto h : hs)
        fill(s, {4, h.y, 632, h.h}, h.c);
    const struct {
        int x;
        uint8_t c;
    } vs[] = {{0, SHADE_2}, {1, SHADE_3}, {2, SHADE_4}, {637, SHADE_2}, {638, SHADE_3}, {639, SHADE_4}};
    for (auto v : vs)
        fill(s, {v.x, 21, 1, 415}, v.c);
    put_block(s, p.main, 559, 212, 69, 25, 4, 451);
    put_block(s, p.box, 20, 25, 23, 17, 128, 440);
    put_block(s, p.main, 140, 116, 23, 17, 128, 460);
    put_block(s, p.main, 338, 194, 47, 17, 161, 440);
    put_block(s, p.main, 482, 194, 47, 17, 161, 460);
    put_block(s, p.main, 55, 361, 47, 17, 219, 440);
    put_block(s, p.main, 103, 361, 47, 17, 219, 460);
    put_sprite(s, p.main, 559, 239, 69, 25, 4, 451);
    // Text lines with the font's own colours.
    const char* lines[] = {"QUENZOR MANAGER  -  README", "", "The left button selects entries; a double click opens one.",
                           "Box drawing: \xC9\xCD\xCD\xCB\xCD\xCD\xBB \xDA\xC4\xC2\xC4\xBF \xB0\xB1\xB2\xDB",
                           ("Accents: \x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F\x90\x91\x92\x93\x94"
                            "\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\xA0\xA1\xA2\xA3\xA4\xA5\xA8\xAD\xAE\xAF"),
                           "Greek: \xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF  0123456789 !?@#$%&*"};
    int y = 23;
    for (const char* l : lines) {
        // Unlike draw_text, codes are not remapped and each glyph cell is copied with its own
        // pixels, so the font's colours show unchanged.
        for (int i = 0; l[i]; ++i) {
            int code = static_cast<unsigned char>(l[i]);
            int k = code - 30;
            copy_rect(s, 5 + 8 * i, y, p.main, {24 + (k % 30) * 8, 266 + (k / 30) * 12, 8, 12});
        }
        y += 12;
    }
    fill(s, {352, 444, 88, 12}, PAPER);
    draw_text(s, p, 272, 444, "Position: 0/6  ", INK, PAPER);
    draw_text(s, p, 23, 3, "File name: README.TXT", INK, PAPER);
    return s;
}

// Every 17x17 pointer over a light and a dark background, four times the size.
Canvas pointers(const Pictures& p)
{
    // The canvas is 312x48: the top 24 rows stay PANEL_PAPER and the bottom 24 are MARK, so each
    // pointer appears once on each.
    Canvas s(14 * 22 + 4, 2 * 22 + 4, PANEL_PAPER);
    fill(s, {0, 24, s.w, 24}, MARK);
    for (int n = 0; n < 14; ++n)
        for (int row = 0; row < 2; ++row)
            put_sprite(s, p.main, 339 + 18 * n, 284, 17, 17, 4 + 22 * n, 4 + 24 * row);
    return s;
}

// The blanker's rule run for `frames` frames (a fixed random sequence).
Canvas blanker_after(const Canvas& start, int frames)
{
    Canvas p = start;
    // The fixed seed makes every run produce the same frames; rnd returns values from 0 to 32767.
    uint32_t seed = 7;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    };
    float angle = 3.0f;
    for (int f = 0; f < frames; ++f) {
        angle += 0.05f;
        // S runs from 0 to 51536 as the angle advances; while it is above 32767 the last branch
        // never fires. T ranges from 200 to 210.
        int S = static_cast<int>((std::sin(static_cast<double>(angle)) + 1) * 25768);
        int T = rnd() / 3024 + 200;
        // The update works in place, so later pixels in the scan already see this frame's changes
        // to earlier ones.
        for (int y = 10; y <= 189; ++y)
            for (int x = 20; x <= 299; ++x) {
                int C = p.at(x, y);
                int n = 0;
                // active records which of the eight neighbours hold values from 23 to 54, and n
                // counts them.
                bool active[9] = {};
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (!dx && !dy)
                            continue;
                        int v = p.at(x + dx, y + dy);
                        if (v > 22 && v < 55) {
                            ++n;
                            active[(dy + 1) * 3 + dx + 1] = true;
                        }
                    }
                // Values are kept to their low byte, so 256 wraps to 0.
                auto set = [&](int xx, int yy, int v) { plot(p, xx, yy, static_cast<uint8_t>(v & 0xFF)); };
                // Pixels between 1 and T - 1 grow by add[n] plus a random part when div[n] is
                // nonzero: with n = 0 that part is rnd() / 2048, which is 0 to 15, and the total
                // gain is 2 to 17.
                if (C > 0 && C < T) {
                    static const int div[9] = {2048, 8192, 4096, 4096, 8192, 0, 0, 0, 0};
                    static const int add[9] = {2, 4, 3, 0, 1, 1, 2, 3, 4};
                    set(x, y, C + (div[n] ? rnd() / div[n] : 0) + add[n]);
                } else if (C == 0 && n > 1) {
                    set(x, y, rnd() / 4500 + 1);
                    for (int k = 0; k < 9; ++k)
                        if (active[k])
                            set(x + k % 3 - 1, y + k / 3 - 1, p.at(x + k % 3 - 1, y + k / 3 - 1) + 1);
                } else if (C >= T && rnd() > S) {
                    set(x, y, C + 1);
                }
            }
    }
    return p;
}

bool save(const std::string& dir, const std::string& name, const Canvas& c, const Palette& pal, int scale)
{
    // Each source pixel becomes a scale x scale block, and the palette holds three bytes per
    // colour index.
    std::vector<uint8_t> rgb(static_cast<std::size_t>(c.w) * c.h * 3 * scale * scale);
    int W = c.w * scale;
    for (int y = 0; y < c.h * scale; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t v = c.at(x / scale, y / scale);
            std::size_t o = (static_cast<std::size_t>(y) * W + x) * 3;
            rgb[o] = pal[v * 3];
            rgb[o + 1] = pal[v * 3 + 1];
            rgb[o + 2] = pal[v * 3 + 2];
        }
    return write_png(dir + "/" + name + ".png", W, c.h * scale, rgb);
}

}  // namespace

int write_contact_sheets(const std::string& dir, const PresetColours presets[8], const std::string& config)
{
    // Without a configuration, file rows are not coloured by extension.
    if (!config.empty())
        read_highlights(config);
    Pictures p;
    Palette pal = main_palette(presets[0]);
    int failed = 0;
    // out writes one PNG and counts each failure instead of stopping, so a bad path still lets the
    // remaining sheets be tried.
    auto out = [&](const std::string& name, const Canvas& c, int scale = 2, const Palette* with = nullptr) {
        if (!save(dir, name, c, with ? *with : pal, scale)) {
            std::fprintf(stderr, "qmpicgen: cannot write %s/%s.png\n", dir.c_str(), name.c_str());
            ++failed;
        }
    };
    out("00-main-screen-1x", main_screen(p), 1);
    out("01-main-screen", main_screen(p));
    {
        // The right-active screen shows several pressed controls at once and a held thumb.
        Canvas s = main_screen(p, false);
        put_block(s, p.box, 261, 33, 127, 18, 256, 384);
        press_grid(s, p, 0, 0);
        press_grid(s, p, 4, 3);
        put_block(s, p.main, 25, 55, 41, 20, 599, 17);
        put_block(s, p.main, 200, 51, 30, 20, 305, 37);
        put_block(s, p.main, 166, 76, 30, 23, 305, 244);
        put_block(s, p.main, 115, 58, 11, 10, 629, 37);
        put_block(s, p.main, 6, 56, 17, 17, 0, 0);
        thumb(s, p, 631, 89, 245, true);
        out("02-pressed-and-right-active", s);
        Canvas x = main_screen(p);
        put_block(x, p.main, 231, 51, 30, 77, 305, 167);
        put_block(x, p.main, 6, 77, 46, 17, 594, 0);
        out("03-exchange-pressed", x);
    }
    const char* names[10] = {"pattern", "search", "rename", "copy-as", "make-dir", "delete", "relabel", "pack",
                             "run", "export"};
    for (int i = 0; i < 10; ++i)
        out("1" + std::to_string(i) + "-" + names[i], small_dialogs(p, i));
    out("20-attributes", attributes(p));
    out("21-drives", drives(p, false));
    out("22-drive-errors", drives(p, true));
    out("23-format", format(p));
    out("24-options", options(p));
    out("25-presets", presets_dialog(p));
    for (int page = 0; page < 5; ++page)
        out("26-settings-" + std::to_string(page), settings(p, page));
    out("27-compare", compare(p));
    out("28-about", about_and_keys(p, false));
    out("29-keys", about_and_keys(p, true));
    out("30-reader", reader(p));
    out("31-pointers", pointers(p), 4);
    out("40-mainpicture", p.main, 1);
    out("41-boxpicture", p.box, 1);
    Palette bp = blanker_palette();
    out("42-blanker", p.blanker, 3, &bp);
    // Each frame count is a separate run from the starting picture, not a continuation of the
    // previous one.
    for (int frames : {20, 100, 400, 1500, 4000})
        out("43-blanker-" + std::to_string(frames), blanker_after(p.blanker, frames), 2, &bp);
    for (int k = 1; k < 8; ++k) {
        Palette pk = pal;
        apply_preset_colours(pk, presets[k]);
        // Presets 1 to 7 each get a palette of their own, written as "52-preset-2" to
        // "58-preset-8".
        out("5" + std::to_string(k + 1) + "-preset-" + std::to_string(k + 1), presets_dialog(p), 1, &pk);
    }
    // The result is the number of PNGs that could not be written; 0 means all succeeded.
    return failed;
}
