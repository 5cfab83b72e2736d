/*
 * Draws a one-line entry box and runs a modal loop that passes typed keys through command_line_key
 * and redraws the field after each one. Before drawing, the area under the box is copied into the
 * work buffer just past the saved full screen. close_line_entry_box copies it back, so it must
 * follow line_entry_box, and nothing may write at SAVED_AT in between.
 */
#include "launch/line_entry.h"

#include "platform/platform.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

constexpr int BOX_X = 120, BOX_Y = 220, BOX_W = 400, BOX_H = 69;
// The area under the box goes behind a saved screen in the work buffer.
constexpr int SAVED_AT = SCREEN_W * SCREEN_H;
constexpr char CURSOR_CHAR = char(128);

const Gadget LINE_ENTRY_GADGETS[] = {
    {1, 127, 227, 69, 25}, {2, 127, 256, 69, 25}, {GADGET_END, 0, 0, 0, 0}};

void draw_box(const BoxTitle& title)
{
    put_block(main_at(338, 213), BOX_X, BOX_Y, 100, BOX_H, SCREEN_W);
    put_block(main_at(528, 213), 490, BOX_Y, 30, BOX_H, SCREEN_W);
    struct Strip {
        int y, h, colour;
    } const strips[] = {
        {220, 1, 5},        {221, 1, 21},      {222, 2, SHADE_1}, {224, 37, PAPER},
        {261, 2, SHADE_5},  {263, 13, 0},      {276, 2, SHADE_1}, {278, 7, PAPER},
        {285, 2, SHADE_5},  {287, 1, 21},      {288, 1, 5},
    };
    for (const Strip& s : strips)
        fill_rect(220, s.y, 270, s.h, s.colour);
    put_block(main_at(title.source_x, title.source_y), title.x, title.y, title.width, title.height,
              SCREEN_W);
}

void draw_field(const std::string& text, bool cursor)
{
    hide_pointer();
    fill_rect(212, 264, 293, 12, 0);
    // Only the last 36 characters show: a 40-character text shows indices 4 to 39, and the cursor
    // makes a 37th cell.
    std::string shown = text.size() > LINE_FIELD_CELLS ? text.substr(text.size() - LINE_FIELD_CELLS) : text;
    if (cursor)
        shown += CURSOR_CHAR;
    draw_text(212, 264, shown.c_str(), INK, 0);
}

}  // namespace

void command_line_key(std::string& text, int key, size_t limit)
{
    // Lower-case letters are upper-cased first, so 'a' (97) becomes 'A' (65) and falls inside the
    // 43..96 range.
    if (key >= 'a' && key <= 'z')
        key -= 'a' - 'A';
    if (key == 8) {
        if (!text.empty())
            text.pop_back();
        return;
    }
    // '*' (42), '"' and '#' fall outside every range and are rejected.
    const bool accepted = key == ' ' || (key >= 43 && key <= 96) || (key >= 33 && key <= 41) ||
                          (key >= 123 && key <= 126);
    if (accepted && text.size() < limit)
        text += char(key);
}

bool line_entry_box(const BoxTitle& title, std::string& text, size_t limit)
{
    hide_pointer();
    // Saved with a row stride of BOX_W, which is why close_line_entry_box restores with BOX_W as
    // the stride.
    get_block(work_buffer + SAVED_AT, BOX_X, BOX_Y, BOX_W, BOX_H);
    draw_box(title);
    draw_field(text, true);
    bool ok = false;
    for (;;) {
        bool enter = false;
        if (key_waiting()) {
            int key = read_char();
            if (key == 0) {
                read_char();     // an extended key adds nothing
            } else if (key == 27) {
                break;
            } else if (key == 13) {
                enter = true;
            } else {
                command_line_key(text, key, limit);
                draw_field(text, true);
            }
        }
        pointer_pass();
        if (plat_close_requested())
            break;
        const int code = hit_test(LINE_ENTRY_GADGETS, mouse_x, mouse_y);
        // Only the left button alone counts; Cancel leaves ok false.
        if (mouse_buttons == 1 && (code == 1 || code == 2)) {
            hide_pointer();
            put_sprite(main_at(559, 239), 127, code == 1 ? 227 : 256, 69, 25);
            ok = code == 1;
            break;
        }
        if (mouse_buttons == 2)
            break;
        // Enter is tested after the clicks, so a click on Cancel in the same pass wins.
        if (enter) {
            ok = true;
            break;
        }
    }
    draw_field(text, false);
    wait_release();
    return ok;
}

void close_line_entry_box()
{
    hide_pointer();
    put_block(work_buffer + SAVED_AT, BOX_X, BOX_Y, BOX_W, BOX_H, BOX_W);
}
