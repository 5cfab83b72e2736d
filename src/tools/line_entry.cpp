/*
 * Shows a one-line entry box, lets the user type into its field, and later puts back the screen it
 * covered. line_entry_box saves the area under the box into the work buffer, draws the box, then
 * polls the keyboard and mouse in turn until a key or button ends it. Each key goes through
 * command_line_key, which upper-cases it and keeps only allowed characters. The box is left on
 * screen when line_entry_box returns, so line_entry_box_close must follow it to restore the saved
 * area.
 */
#include "tools/line_entry.h"

#include "screen/input.h"
#include "screen/modal.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace tools_entry {

namespace {

// The box runs from x 120 to 520: draw_box fills it with a 100-wide piece at x 120, the 270-wide
// strips from x 220, and a 30-wide piece at x 490 (120 + 100 = 220, 220 + 270 = 490, 490 + 30 =
// 520).
constexpr int BOX_X = 120, BOX_Y = 220, BOX_W = 400, BOX_H = 69;
// The box's background goes behind a whole saved screen in the work buffer.
constexpr int SAVE_OFFSET = SCREEN_BYTES;
constexpr int FIELD_X = 212, FIELD_Y = 264, FIELD_W = 293, FIELD_H = 12;
constexpr int OK = 1, CANCEL = 2;
constexpr char CURSOR_GLYPH = '\x80';

const Gadget entry_gadgets[] = {
    {OK, 127, 227, 69, 25},
    {CANCEL, 127, 256, 69, 25},
    {GADGET_END, 0, 0, 0, 0},
};

// The middle of the box: strips 270 wide from x 220, top to bottom.
struct Strip {
    int y, height, colour;
};
// The heights add up to BOX_H: 1+1+2+37+2+13+2+7+2+1+1 = 69, so the strips cover y 220 to 288 with
// no gap.
const Strip strips[] = {
    {220, 1, 5},         {221, 1, 21},       {222, 2, SHADE_1}, {224, 37, PAPER},
    {261, 2, SHADE_5},   {263, 13, 0},       {276, 2, SHADE_1}, {278, 7, PAPER},
    {285, 2, SHADE_5},   {287, 1, 21},       {288, 1, 5},
};

void draw_box(const LineEntryTitle& title)
{
    put_block(main_at(338, 213), BOX_X, BOX_Y, 100, BOX_H, SCREEN_W);
    put_block(main_at(528, 213), 490, BOX_Y, 30, BOX_H, SCREEN_W);
    for (const Strip& s : strips)
        fill_rect(220, s.y, 270, s.height, s.colour);
    put_block(main_at(title.src_x, title.src_y), title.x, title.y, title.width, title.height,
              SCREEN_W);
}

void draw_field(const std::string& text)
{
    hide_pointer();
    fill_rect(FIELD_X, FIELD_Y, FIELD_W, FIELD_H, 0);
    const std::string shown = text + CURSOR_GLYPH;
    draw_text(FIELD_X, FIELD_Y, shown.c_str(), INK, 0);
}

bool appendable(int c)
{
    // Lower-case letters (97..122) are not accepted here; command_line_key upper-cases them first.
    // Character 42 and all control codes, including Enter (13) and Esc (27), are never appended.
    return c == ' ' || (c >= 33 && c <= 41) || (c >= 43 && c <= 96) || (c >= 123 && c <= 126);
}

void press(int code)
{
    const Gadget& g = entry_gadgets[code - 1];
    hide_pointer();
    put_sprite(main_at(559, 239), g.x, g.y, g.width, g.height);
}

}  // namespace

void command_line_key(std::string& text, int key)
{
    if (key >= 'a' && key <= 'z')
        key -= 'a' - 'A';
    if (key == 8) {
        if (!text.empty())
            text.pop_back();
        return;
    }
    // At 36 characters, further keys are dropped without any signal.
    if (text.size() < LINE_ENTRY_MAX && appendable(key))
        text += static_cast<char>(key);
}

int line_entry_box(const LineEntryTitle& title, std::string& text)
{
    hide_pointer();
    // The save has to come before draw_box, because line_entry_box_close copies this same area
    // back from the same offset.
    get_block(work_buffer + SAVE_OFFSET, BOX_X, BOX_Y, BOX_W, BOX_H);
    draw_box(title);
    text.clear();
    draw_field(text);

    bool accepted = false;
    for (;;) {
        bool enter = false;
        if (bios_key_peek()) {
            // Only the low byte is used; extended keys whose low byte is 0 reach command_line_key
            // as 0, which is not appendable.
            const int c = bios_key_read() & 0xFF;
            if (c == 27)
                break;
            command_line_key(text, c);
            draw_field(text);
            // Enter is acted on only after the mouse checks below, so an OK or Cancel click read
            // in the same pass wins over it.
            enter = c == 13;
        }
        pointer_pass();
        const int code = hit_test(entry_gadgets, mouse_x, mouse_y);
        if (mouse_buttons == 1 && code == OK) {
            press(OK);
            accepted = true;
            break;
        }
        if (mouse_buttons == 1 && code == CANCEL) {
            press(CANCEL);
            break;
        }
        if (mouse_buttons == 2)
            break;
        if (enter) {
            accepted = true;
            break;
        }
    }
    wait_release();
    // Enter or OK with an empty field still returns 0.
    return accepted && !text.empty() ? 1 : 0;
}

void line_entry_box_close()
{
    hide_pointer();
    put_block(work_buffer + SAVE_OFFSET, BOX_X, BOX_Y, BOX_W, BOX_H, BOX_W);
}

}  // namespace tools_entry
