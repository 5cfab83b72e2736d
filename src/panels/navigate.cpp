// What the user does to a panel itself: clicking and dragging over rows, the
// buttons beside the panels, the root button, letter keys and long names.
#include <algorithm>
#include <cstring>

#include "panels/commands.h"
#include "screen/modal.h"
#include "config/settings.h"
#include "dos/drive_table.h"
#include "dos/fs.h"
#include "panels/panel.h"
#include "dos/dos.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/layout.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

using namespace main_pic;

namespace {

// Compared with the row of the next click to recognise a double click on the same row.
int32_t click_row = 0;           // the view row where the last click or drag ended
// The same long name is not put up again while status_timer is 2 or less.
std::string shown_long_name;     // what show_long_name put up last


// A button beside the panels: its place on the screen (its normal look is
// the main picture there) and its pressed look.
struct Button {
    Rect at;
    Rect pressed;
};

void press(const Button& b)
{
    // The pointer is hidden before the pressed piece is drawn over the button's place.
    hide_pointer();
    put_piece(MainPicture, b.pressed, b.at.x, b.at.y);
}

void release(const Button& b)
{
    // Waits for the buttons to be released, then puts back the main picture's normal look of the
    // button.
    wait_release();
    hide_pointer();
    restore_main(b.at);
}

// The greatest first_visible that fills the view. For example, 40 entries give 15.
int32_t last_top_index(const Panel& p) { return std::max(p.entry_count - PANEL_ROWS, 0); }

// Changes the kind letters of records 0 .. entry_count - 1.
template <class Change>
void change_kinds(Panel& p, Change change)
{
    // Bounded by entry_count and the vector, so a failed read (-1) changes nothing.
    const int32_t end = std::min<int64_t>(p.entry_count, p.entries.size());
    for (int32_t i = 0; i < end; i++)
        p.entries[i].text[0] = change(p.entries[i].text[0]);
}

void selection_button(int side, const Button& b, char (*change)(char))
{
    press(b);
    change_kinds(panels[side], change);
    redraw_panel(side, true);
    release(b);
}

// The mode is set by the kind under the first click: an unselected row makes the drag select, a
// selected row makes it deselect.
enum class DragMode { none, select, deselect };

}  // namespace

// ---------------------------------------------------------------------------
// Clicking and dragging

void (*open_entry_action)(int side, int row) = nullptr;

void click_entries(int side)
{
    Panel& p = panels[side];
    // The three pixel rows under the last row belong to no entry on view.
    const int row = std::clamp(view_row_at(mouse_y), 0, PANEL_ROWS - 1);
    // The first click starts double_click_time. The loop below counts it down once per retrace
    // pass, and a second click on the same row while it is above 0 opens the entry.
    if (double_click_timer > 0 && row == click_row) {
        if (open_entry_action != nullptr)
            open_entry_action(side, click_row);
        double_click_timer = 0;
    } else {
        double_click_timer = settings.double_click_time;
    }

    DragMode mode = DragMode::none;
    const int64_t at = static_cast<int64_t>(p.first_visible) + row;
    if (at >= 0 && at < static_cast<int64_t>(p.entries.size())) {
        switch (p.entries[at].text[0]) {
        // A blank or 'C' row still starts select mode, but only 'D' and 'F' rows actually change.
        case 'D': case 'F': case 'C': case ' ': mode = DragMode::select; break;
        case 'd': case 'f': mode = DragMode::deselect; break;
        default: break;
        }
    }
    int anchor = row;
    int32_t bar_first = p.first_visible;

    // The bar is redrawn only when first_visible has moved since the bar was last drawn.
    auto redraw_rows = [&] {
        hide_pointer();
        draw_panel_rows(side, p.first_visible);
        Thumb t = thumb_geometry(p.entry_count, p.first_visible);
        if (p.first_visible != bar_first) {
            draw_scroll_bar(side, t.top, t.height, 0);
            bar_first = p.first_visible;
        }
    };

    while ((mouse_buttons & 1) && !plat_close_requested()) {
        read_mouse(mouse_x, mouse_y, mouse_buttons);
        const int raw = view_row_at(mouse_y);
        const int current = std::clamp(raw, 0, PANEL_ROWS - 1);
        click_row = current;

        bool changed = false;
        // Applies the mode to the view rows between anchor and current, at the current scroll
        // position, stopping at the end of the records.
        for (int r = std::min(anchor, current); r <= std::max(anchor, current); r++) {
            const int64_t i = static_cast<int64_t>(p.first_visible) + r;
            if (i >= static_cast<int64_t>(p.entries.size()))
                break;
            char& k = p.entries[i].text[0];
            const char before = k;
            if (mode == DragMode::select)
                k = k == 'F' ? 'f' : k == 'D' ? 'd' : k;
            else if (mode == DragMode::deselect)
                k = k == 'f' ? 'F' : k == 'd' ? 'D' : k;
            changed |= k != before;
        }
        // The anchor only moves down. For example, after dragging to row 10 and back to row 4,
        // rows 4..10 stay in the range.
        anchor = std::max(anchor, current);

        wait_retrace();
        if (changed)
            redraw_rows();
        // Holding the pointer below the last row or above the first scrolls one row per pass,
        // using the unclamped row.
        if (raw > PANEL_ROWS - 1 && p.first_visible < p.entry_count - PANEL_ROWS) {
            p.first_visible++;
            redraw_rows();
        } else if (raw < 0 && p.first_visible > 0) {
            p.first_visible--;
            redraw_rows();
        }
        if (double_click_timer > 0)
            double_click_timer--;
        draw_pointer();
    }
    // The summary is updated once, after the button is released.
    draw_selection_summary(side);
}

// ---------------------------------------------------------------------------
// The buttons beside the panels

static const Button FIRST_PAGE[3] = {{}, {FIRST_PAGE_LEFT, FIRST_PAGE_PRESSED}, {FIRST_PAGE_RIGHT, FIRST_PAGE_PRESSED}};
static const Button LAST_PAGE[3] = {{}, {LAST_PAGE_LEFT, LAST_PAGE_PRESSED}, {LAST_PAGE_RIGHT, LAST_PAGE_PRESSED}};
static const Button SELECT_ALL_BUTTON = {SELECT_ALL, SELECT_ALL_PRESSED};
static const Button DESELECT_ALL_BUTTON = {DESELECT_ALL, DESELECT_PRESSED};
static const Button INVERT_BUTTON = {INVERT_SELECTION, INVERT_PRESSED};
static const Button SWAP_BUTTON = {EXCHANGE_ARROW, EXCHANGE_PRESSED};
static const Button COPY_RIGHT_BUTTON = {COPY_LEFT_TO_RIGHT, COPY_L2R_PRESSED};
static const Button COPY_LEFT_BUTTON = {COPY_RIGHT_TO_LEFT, COPY_R2L_PRESSED};

void go_top(int side)
{
    // Pressed look, jump, redraw without the summary, then release. go_end follows the same order,
    // ending at last_top_index.
    press(FIRST_PAGE[side]);
    panels[side].first_visible = 0;
    redraw_panel(side, false);
    release(FIRST_PAGE[side]);
}

void go_end(int side)
{
    press(LAST_PAGE[side]);
    panels[side].first_visible = last_top_index(panels[side]);
    redraw_panel(side, false);
    release(LAST_PAGE[side]);
}

void select_all(int side)
{
    selection_button(side, SELECT_ALL_BUTTON, [](char k) { return k == 'D' ? 'd' : k == 'F' ? 'f' : k; });
}

void deselect_all(int side)
{
    selection_button(side, DESELECT_ALL_BUTTON, [](char k) { return k == 'd' ? 'D' : k == 'f' ? 'F' : k; });
}

void invert_selection(int side)
{
    selection_button(side, INVERT_BUTTON, [](char k) {
        switch (k) {
        case 'd': return 'D';
        case 'D': return 'd';
        case 'f': return 'F';
        case 'F': return 'f';
        default: return k;
        }
    });
}

void swap_panels()
{
    press(SWAP_BUTTON);
    // Whole panel states (paths, listings, scroll positions) change places, while active_panel
    // keeps its number.
    std::swap(panels[1], panels[2]);
    redraw_panel(1, true);
    redraw_panel(2, true);
    const Panel& a = active();
    if (!a.path.empty())
        change_drive(a.path[0]);
    wait_release();
    hide_pointer();
    // The arrow piece covers the pressed look, because the swap button's place is the arrow's.
    draw_active_arrow();
}

void copy_panel(int from, int to)
{
    const Button& b = from == 1 ? COPY_RIGHT_BUTTON : COPY_LEFT_BUTTON;
    press(b);
    // The listing is copied as it is, not re-read.
    panels[to] = panels[from];
    redraw_panel(to, true);
    const Panel& a = active();
    // The active panel's drive and directory are made current unless its path is unusable.
    if (!a.path.empty() && a.path[0] != ' ') {
        if (current_drive() != a.path[0])
            change_drive(a.path[0]);
        dos_chdir(a.path);
    }
    release(b);
}

void root_directory()
{
    hide_pointer();
    const Rect root = grid_button(0, 0);
    put_piece_sprite(MainPicture, GRID_OVERLAY_127, root.x, root.y);
    Panel& p = active();
    // Cuts the path to its first three characters. For example, "C:\WORK" becomes "C:\".
    if (p.path.size() > 3)
        p.path.resize(3);
    const bool entered = p.path.size() == 3 && dos_chdir(p.path) == DOS_OK;
    // A failed change, or a path shorter than three characters, makes the panel unusable (" "). It
    // is then redrawn empty instead of re-read.
    if (!entered)
        p.path.assign(1, ' ');
    p.entry_count = 0;
    p.total_bytes = 0;
    p.file_count = 0;
    p.dir_count = 0;
    p.first_visible = 0;
    if (entered)
        reload_active_panel();
    else
        redraw_active_panel();
    wait_release();
    hide_pointer();
    restore_main(root);
}

// ---------------------------------------------------------------------------
// Keys and the right button

void jump_to_letter(int side, int letter)
{
    Panel& p = panels[side];
    // Works only when the entries at least fill the view, so exactly 25 entries still proceed.
    if (p.entry_count < PANEL_ROWS)
        return;
    const int32_t end = std::min<int64_t>(p.entry_count, p.entries.size());
    for (int32_t i = 0; i < end; i++) {
        const DirEntry& e = p.entries[i];
        // Only files (F or f) whose first name byte equals the letter match. Directories are
        // skipped.
        if ((e.text[0] != 'F' && e.text[0] != 'f') || e.text[ENTRY_NAME] != static_cast<char>(letter))
            continue;
        if (i == p.first_visible)
            return;
        // The first match becomes the top row, clamped. For example, with 40 entries a match at 30
        // gives first_visible 15.
        p.first_visible = std::min(i, last_top_index(p));
        Thumb t = thumb_geometry(p.entry_count, p.first_visible);
        hide_pointer();
        draw_scroll_bar(side, t.top, t.height, 0);
        draw_panel_rows(side, p.first_visible);
        draw_pointer();
        return;
    }
}

void show_long_name()
{
    if (settings.win_long_names != 1)
        return;
    Panel& p = active();
    // A pointer above the rows counts as view row 0.
    const int32_t index = p.first_visible + std::max(view_row_at(mouse_y), 0);
    if (index < 0 || index >= static_cast<int64_t>(p.entries.size()))
        return;
    const DirEntry& e = p.entries[index];
    std::string row(e.text + 1, 36);
    row.resize(std::min(row.find_last_not_of(' ') + 1, row.size()));
    // Rows whose text, after trailing blanks are trimmed, is 30 characters or fewer, and rows
    // starting with '.', are skipped.
    if (row.size() <= 30 || row[0] == '.')
        return;
    const std::string short_name = row.substr(0, row.find(' '));

    std::string long_name, alias;
    // The short name (row text up to its first blank) is looked up. The search handle is closed at
    // once, because only the names are needed.
    const int handle = lfn_find_names(std::string_view(short_name), long_name, alias);
    if (handle < 0)
        return;
    lfn_find_close(handle);
    if (long_name == shown_long_name && status_timer <= 2)
        return;
    shown_long_name = long_name;

    long_name = display_name(long_name);
    // Names over 60 characters are cut to 55 and "..." is appended.
    if (long_name.size() > 60)
        long_name = long_name.substr(0, 55) + "...";
    const char kind = e.text[0];
    std::string message = (kind == 'D' || kind == 'd' ? "Dir name: " : "File name: ") + long_name;
    wait_retrace();
    status_clear();
    draw_text(STATUS_TEXT_X, STATUS_TEXT_Y, message.c_str(), INK, PAPER);
}
