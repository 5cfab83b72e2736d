// The Compare button: a small dialog asks what a counterpart is, then both
// panels get every entry without one selected and the status line counts
// them. Only the records in memory are compared; no file is opened.
#include "tools/compare.h"

#include <string>
#include <string_view>

#include "config/config.h"
#include "panels/panel.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "tools/commands.h"

namespace {

constexpr int BUTTON_X = 0, BUTTON_Y = 403;
constexpr int BOX_X = 263, BOX_Y = 141, BOX_W = 115, BOX_H = 129;
constexpr int OPTION_W = 97, OPTION_H = 18;
constexpr int CANCEL = 5;

const Gadget compare_gadgets[] = {
    {COMPARE_NAME, 272, 166, OPTION_W, OPTION_H},
    {COMPARE_SIZE, 272, 185, OPTION_W, OPTION_H},
    {COMPARE_NAME_SIZE, 272, 204, OPTION_W, OPTION_H},
    {COMPARE_NAME_DATE_SIZE, 272, 223, OPTION_W, OPTION_H},
    {CANCEL, 272, 242, OPTION_W, OPTION_H},
    {GADGET_END, 0, 0, 0, 0},
};

// The text field a rule compares, and whether the sizes must agree too (the
// size rule compares the sizes alone).
struct Field {
    int start, length;
    bool with_size;
};

Field field_of(int rule)
{
    switch (rule) {
    case COMPARE_SIZE: return {ENTRY_SIZE, 0, true};
    case COMPARE_NAME_SIZE: return {ENTRY_NAME, ENTRY_NAME_LEN, true};
    case COMPARE_NAME_DATE_SIZE: return {ENTRY_NAME, 21, true};
    default: return {ENTRY_NAME, ENTRY_NAME_LEN, false};
    }
}

// The size column as shown, and the exact size kept beside it: a size too
// long for the column is shown scaled, and two such sizes may look alike.
bool same_size(const Panel& a, int i, const Panel& b, int j)
{
    const std::string_view shown(a.entries[i].text + ENTRY_SIZE, ENTRY_SIZE_LEN);
    const std::string_view other(b.entries[j].text + ENTRY_SIZE, ENTRY_SIZE_LEN);
    if (prefix_matches(shown, other, ENTRY_SIZE_LEN) != 0)
        return false;
    const uint64_t sa = static_cast<size_t>(i) < a.sizes.size() ? a.sizes[i] : 0;
    const uint64_t sb = static_cast<size_t>(j) < b.sizes.size() ? b.sizes[j] : 0;
    return sa == sb;
}

bool counterparts(const Panel& a, int i, const Panel& b, int j, const Field& f)
{
    const std::string_view text(a.entries[i].text + f.start, f.length);
    const std::string_view key(b.entries[j].text + f.start, f.length);
    if (prefix_matches(text, key, f.length) != 0)
        return false;
    return !f.with_size || same_size(a, i, b, j);
}

// A listing whose first entry is "." or ".." starts after those two.
int first_compared(const Panel& p)
{
    return p.entry_count > 0 && p.entries[0].text[ENTRY_NAME] == '.' ? 2 : 0;
}

// Selects the entries of `mine` that `theirs` has no counterpart for.
int32_t select_unmatched(Panel& mine, const Panel& theirs, const Field& f)
{
    int32_t unmatched = 0;
    for (int i = first_compared(mine); i < mine.entry_count; i++) {
        bool found = false;
        for (int j = first_compared(theirs); j < theirs.entry_count && !found; j++)
            found = counterparts(mine, i, theirs, j, f);
        if (found)
            continue;
        unmatched++;
        char& kind = mine.entries[i].text[ENTRY_KIND];
        if (kind == 'F')
            kind = 'f';
        else if (kind == 'D')
            kind = 'd';
    }
    return unmatched;
}

// The dialog's loop: the chosen rule, or 0 when cancelled.
int ask_rule()
{
    for (;;) {
        if (bios_key_peek()) {
            uint16_t word = bios_key_read();
            if ((word & 0xFF) == 27)
                return 0;
        }
        pointer_pass();
        const int code = hit_test(compare_gadgets, mouse_x, mouse_y);
        if (mouse_buttons == 2)
            return 0;
        if (mouse_buttons != 1 || code == 0)
            continue;
        if (code == CANCEL)
            return 0;
        const Gadget& g = compare_gadgets[code - 1];
        hide_pointer();
        put_sprite(box_at(293, 139), g.x, g.y, g.width, g.height);
        wait_release();
        hide_pointer();
        return code;
    }
}

}  // namespace

CompareCounts compare_listings(Panel& left, Panel& right, int rule)
{
    const Field f = field_of(rule);
    CompareCounts counts;
    counts.right = select_unmatched(right, left, f);
    counts.left = select_unmatched(left, right, f);
    return counts;
}

void compare_panels()
{
    hide_pointer();
    press_grid_button(BUTTON_X, BUTTON_Y);
    get_block(work_buffer, BOX_X, BOX_Y, BOX_W, BOX_H);
    put_block(box_at(230, 258), BOX_X, BOX_Y, BOX_W, BOX_H, SCREEN_W);

    const int rule = ask_rule();
    if (rule != 0) {
        const CompareCounts c = compare_listings(panels[1], panels[2], rule);
        if (c.left == 0 && c.right == 0) {
            status_show("All files match.");
        } else {
            const std::string message = "Not match: Left " + std::to_string(c.left) +
                                        " files. Right " + std::to_string(c.right) + " files.";
            status_show(message.c_str());
        }
    }

    wait_release();
    hide_pointer();
    put_block(main_at(BUTTON_X, BUTTON_Y), BUTTON_X, BUTTON_Y, 127, 18, SCREEN_W);
    put_block(work_buffer, BOX_X, BOX_Y, BOX_W, BOX_H, BOX_W);
    redraw_active_panel();
    redraw_other_panel();
}
