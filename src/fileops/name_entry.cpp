// The name entry box: a scrolling one-line editor in long-name mode, an 8.3
// editor that only appends and deletes at the end otherwise.
#include "fileops/name_entry.h"

#include "screen/modal.h"
#include "config/settings.h"
#include "fileops/common.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

constexpr int BOX_X = 210, BOX_Y = 125, BOX_W = 220, BOX_H = 69;
constexpr int FIELD_X = 300, FIELD_Y = 168, FIELD_W = 115, FIELD_H = 13;
constexpr int TEXT_X = 303, TEXT_Y = 169;
// Text columns shown at once before the field scrolls; one more column (14 × 8 = 112 pixels) still
// fits the field's width, and it holds either a character or the cursor bar.
constexpr int VISIBLE = 13;
constexpr size_t MAX_NAME = 254;
constexpr int CURSOR_GLYPH = 128;

constexpr uint16_t GREY_HOME = 0x47E0, GREY_END = 0x4FE0, GREY_DELETE = 0x53E0;
constexpr uint16_t GREY_LEFT = 0x4BE0, GREY_RIGHT = 0x4DE0;

const Gadget box_gadgets[] = {
    {1, 217, 132, 69, 25},
    {2, 217, 161, 69, 25},
    {GADGET_END, 0, 0, 0, 0},
};

struct Label {
    int sx, sy, w, x, y_short, y_long;
};
// Indexed by the caller number, so its order must match NameBoxCaller; y_long or y_short is chosen
// by the long-name setting.
const Label labels[] = {
    {192, 208, 84, 312, 144, 140},  // copy with new names, a directory
    {5, 180, 86, 311, 144, 140},    // copy with new names, a file
    {95, 208, 50, 330, 144, 140},   // rename
    {192, 208, 84, 313, 144, 141},  // make directory
};


// The long-name editor's state.
struct LongEdit {
    std::string text;
    // Index in text where the next character goes, 0 to len().
    int cursor = 0;
    // Index of the first character shown; the cursor's screen column is cursor - scroll.
    int scroll = 0;
    int len() const { return static_cast<int>(text.size()); }
};

// Characters the long-name editor accepts; other codes, including control codes such as Backspace
// and Enter, are not inserted.
bool long_insertable(int c)
{
    return c == 0x2A || c == 0x2E || (c >= 0x30 && c <= 0x7A) || (c >= 0x21 && c <= 0x29) ||
           c == 0x20 || (c >= 0x2B && c <= 0x2D) || (c >= 0x7B && c <= 0x7E);
}

void draw_field_text(const std::string& text)
{
    draw_text(TEXT_X, TEXT_Y, text.c_str(), INK, 0);
}

void draw_indicators(const LongEdit& e)
{
    if (e.scroll > 0)
        put_block(main_at(164, 101), 300, 159, 35, 5, SCREEN_W);
    else
        fill_rect(300, 159, 35, 5, PAPER);
    // The right indicator shows when more than the 14 drawable columns remain past scroll: with 20
    // characters and scroll 5 it shows, with scroll 6 it does not.
    if (e.len() - e.scroll > 14)
        put_block(main_at(164, 107), 380, 159, 35, 5, SCREEN_W);
    else
        fill_rect(380, 159, 35, 5, PAPER);
}

void draw_cursor_bar(int col)
{
    fill_rect(TEXT_X + 8 * col, 177, 7, 4, INK);
}

void first_display_long(LongEdit& e)
{
    e.cursor = e.len();
    // Puts the cursor after the last character, with the last 13 characters shown before it: 20
    // characters give scroll 7 and the cursor bar in column 13.
    e.scroll = e.len() > VISIBLE ? e.len() - VISIBLE : 0;
    draw_field_text(e.text.substr(static_cast<size_t>(e.scroll), VISIBLE));
    wait_retrace();
    draw_cursor_bar(e.cursor - e.scroll);
    if (e.scroll > 0)
        put_block(main_at(164, 101), 300, 159, 35, 5, SCREEN_W);
}

void redraw_long(LongEdit& e)
{
    fill_rect(FIELD_X, FIELD_Y, FIELD_W, FIELD_H, 0);
    int col = e.cursor - e.scroll;
    // Scroll moves by one step only. That is enough because each edit moves the cursor by at most
    // one column, and Home and End set scroll themselves.
    if (col > VISIBLE)
        e.scroll++;
    if (col < 0)
        e.scroll--;
    col = e.cursor - e.scroll;
    size_t count;
    // If the whole text fits, the rest of it is drawn. If the cursor sits at the end in the last
    // column, column 13 is left for the bar. Otherwise 14 characters fill the field: length 20,
    // scroll 7, cursor 15 draws characters 7 to 20.
    if (e.len() <= VISIBLE)
        count = std::string::npos;
    else if (col == VISIBLE && e.cursor == e.len())
        count = VISIBLE;
    else
        count = VISIBLE + 1;
    // The pointer is hidden while it is over the field, so the redraw does not paint under it.
    if (mouse_x > 284 && mouse_x < 415 && mouse_y > 153 && mouse_y < 181)
        hide_pointer();
    draw_field_text(e.text.substr(static_cast<size_t>(e.scroll), count));
    wait_retrace();
    draw_indicators(e);
    draw_cursor_bar(col);
}

void edit_long(LongEdit& e, uint16_t word, int c)
{
    if (word == GREY_HOME) {
        e.cursor = 0;
        e.scroll = 0;
    } else if (word == GREY_END) {
        // Leaves the cursor in column 13 after the last character, as first_display_long does.
        e.scroll = e.len() > VISIBLE ? e.len() - VISIBLE : 0;
        e.cursor = e.len();
    } else if (word == GREY_LEFT) {
        if (e.cursor > 0)
            e.cursor--;
    } else if (word == GREY_RIGHT) {
        if (e.cursor < e.len())
            e.cursor++;
    } else if (word == GREY_DELETE) {
        if (e.cursor < e.len())
            e.text.erase(static_cast<size_t>(e.cursor), 1);
    } else if (c == 8) {
        if (e.len() > 0 && e.cursor > 0) {
            e.text.erase(static_cast<size_t>(e.cursor - 1), 1);
            e.cursor--;
        }
    } else if (c > 0 && long_insertable(c) && e.text.size() < MAX_NAME) {
        e.text.insert(static_cast<size_t>(e.cursor), 1, static_cast<char>(c));
        e.cursor++;
    }
    redraw_long(e);
}

void redraw_83(const std::string& text)
{
    std::string shown = text;
    // In 8.3 mode the cursor is a glyph drawn after the text, since editing only happens at the
    // end.
    shown += static_cast<char>(CURSOR_GLYPH);
    fill_rect(FIELD_X, FIELD_Y, FIELD_W, FIELD_H, 0);
    draw_field_text(shown);
}

void advance_status_timer()
{
    // The status line is cleared once, on the pass where the timer equals the delay setting.
    if (status_timer == settings.status_delay) {
        hide_pointer();
        status_clear();
    }
    count_pass(status_timer);
}

}  // namespace

int dot_position(const std::string& name)
{
    size_t dot = name.find('.');
    // Example: "A.TXT" gives 2; a name without a dot gives 0.
    return dot == std::string::npos ? 0 : static_cast<int>(dot) + 1;
}

void edit_83(std::string& name, int& dot, int c)
{
    if (c == 8) {
        if (!name.empty()) {
            if (name.back() == '.')
                dot = 0;
            name.pop_back();
        }
    } else if (c == 0x2E) {
        // A second dot is ignored, so a name holds at most one.
        if (dot == 0) {
            name += '.';
            dot = static_cast<int>(name.size());
        }
    } else if (c == 0x2A || (c >= 0x30 && c <= 0x60) || (c >= 0x21 && c <= 0x29) ||
               (c >= 0x2B && c <= 0x2D) || (c >= 0x7B && c <= 0x7E)) {
        name += static_cast<char>(c);
    } else {
        return;
    }
    // A character that would make the base longer than 8, or the extension longer than 3, is taken
    // back. "README.TXT" (dot 7, size 10) takes no fourth extension letter.
    if (dot == 0) {
        if (name.size() > 8)
            name.pop_back();
    } else if (static_cast<int>(name.size()) - dot > 3) {
        name.pop_back();
    }
}

int name_entry_box(std::string& name, int caller)
{
    const bool long_mode = settings.win_long_names == 1;
    const Label& label = labels[caller];

    hide_pointer();
    if (caller != NAME_FOR_RENAME)
        get_block(work_buffer, BOX_X, BOX_Y, BOX_W, BOX_H);

    std::string text = name.substr(0, 259);
    // The copy boxes start from an upper-case name in 8.3 mode, because edit_83 accepts no
    // lower-case letters.
    if (!long_mode && (caller == NAME_FOR_COPY_DIR || caller == NAME_FOR_COPY_FILE))
        text = upper_text(text);
    put_block(main_at(338, 213), BOX_X, BOX_Y, BOX_W, BOX_H, SCREEN_W);
    put_block(main_at(label.sx, label.sy), label.x, long_mode ? label.y_long : label.y_short,
              label.w, 12, SCREEN_W);

    LongEdit edit;
    int dot = 0;
    if (long_mode) {
        edit.text = text;
        first_display_long(edit);
    } else {
        dot = dot_position(text);
        redraw_83(text);
    }

    int result = NAME_CANCELLED;
    for (;;) {
        if (plat_close_requested()) {
            result = NAME_ESCAPED;
            break;
        }
        if (caller == NAME_FOR_RENAME)
            advance_status_timer();
        if (key_waiting()) {
            uint16_t word = bios_key_peek();
            int c = -1;
            // Home, End and Delete, and words with a zero value, are removed by bios_key_read and
            // leave c at -1. The long editor acts on word, and the 8.3 editor ignores them.
            if (word == GREY_HOME || word == GREY_END || word == GREY_DELETE || word == 0) {
                bios_key_read();
            } else {
                c = read_char();
                if (c == 27) {
                    discard_keys();
                    result = NAME_ESCAPED;
                    break;
                }
                if (!long_mode && c >= 'a' && c <= 'z')
                    c = c - 'a' + 'A';
            }
            if (long_mode) {
                edit_long(edit, word, c);
            } else {
                if (c > 0)
                    edit_83(text, dot, c);
                redraw_83(text);
            }
            // Type-ahead is dropped after each handled key, so held or buffered keys are applied
            // one per pass.
            discard_keys();
            // Enter has already gone through the editor without changing the text, and the box
            // closes with it.
            if (c == 13) {
                result = NAME_ACCEPTED;
                break;
            }
            continue;
        }
        pointer_pass();
        int code = hit_test(box_gadgets, mouse_x, mouse_y);
        // Only a left click on a gadget closes the box: gadget 1 accepts and gadget 2 cancels,
        // after drawing its pressed picture.
        if (mouse_buttons == 1 && (code == 1 || code == 2)) {
            hide_pointer();
            put_sprite(main_at(559, 239), 217, code == 1 ? 132 : 161, 69, 25);
            result = code == 1 ? NAME_ACCEPTED : NAME_CANCELLED;
            break;
        }
        if (mouse_buttons == 2) {
            result = NAME_CANCELLED;
            break;
        }
    }

    wait_release();
    hide_pointer();
    // Every exit puts back the area saved in work_buffer, whether it was saved above or by the
    // rename caller.
    put_block(work_buffer, BOX_X, BOX_Y, BOX_W, BOX_H, BOX_W);

    name = long_mode ? edit.text : text;
    // An accepted empty name is reported as cancelled. name still gets the empty text.
    if (result == NAME_ACCEPTED && name.empty())
        result = NAME_CANCELLED;
    return result;
}
