// Drawing a panel, making it active, scrolling it and re-reading it.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "screen/modal.h"
#include "config/config.h"
#include "config/settings.h"
#include "dos/drive_table.h"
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

// The track's vertical extent comes from the left track (index 1), and the thumb arithmetic below
// uses it for either side.
constexpr int TRACK_TOP = SCROLL_TRACK[1].y;
constexpr int TRACK_HEIGHT = SCROLL_TRACK[1].h;
constexpr int TRACK_BOTTOM = TRACK_TOP + TRACK_HEIGHT;



// The greatest first_visible that still fills the view. For example, 40 entries give 15 and 10
// entries give 0, and a failed read (entry_count -1) also gives 0.
int32_t last_top_index(const Panel& p) { return std::max(p.entry_count - PANEL_ROWS, 0); }

// Upper-cases ASCII letters only and leaves other bytes as they are. It is used to compare a
// path's drive letter with current_drive().
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Clears both the totals and summary areas, then writes the panel's total bytes (fitted to 13
// characters) and "files/dirs". Blanks are drawn over each field before its new text.
void draw_totals(int side)
{
    const Panel& p = panels[side];
    const int x = TOTALS_TEXT_X[side];
    fill_area(TOTALS_AREA[side], PAPER);
    fill_area(SUMMARY_AREA[side], PAPER);
    draw_text(x, INFO_BYTES_Y, "         ", INK, PAPER);
    draw_text(x, INFO_BYTES_Y, fit_number(p.total_bytes, 13).c_str(), INK, PAPER);
    draw_text(x, INFO_COUNTS_Y, "         ", INK, PAPER);
    const std::string counts = std::to_string(p.file_count) + "/" + std::to_string(p.dir_count);
    draw_text(x, INFO_COUNTS_Y, counts.c_str(), INK, PAPER);
}

void draw_arrow()
{
    // The piece is chosen by which panel is active but is always put at the exchange arrow's
    // place, which is also where the swap button sits.
    put_piece(MainPicture, active_panel == 1 ? ARROW_TO_LEFT : EXCHANGE_ARROW, EXCHANGE_ARROW.x, EXCHANGE_ARROW.y);
}

bool left_held()
{
    // Bit 0 is the left button. A close request makes every loop that polls this end as though the
    // button were released.
    return (mouse_buttons & 1) != 0 && !plat_close_requested();
}

void release_wait()
{
    // Polls once per retrace until every button is up, redrawing the pointer so it still follows
    // the mouse while waiting.
    read_mouse(mouse_x, mouse_y, mouse_buttons);
    while (mouse_buttons != 0 && !plat_close_requested()) {
        read_mouse(mouse_x, mouse_y, mouse_buttons);
        wait_retrace();
        draw_pointer();
    }
}

}  // namespace

void draw_active_arrow() { draw_arrow(); }

// ---------------------------------------------------------------------------
// Pieces

Thumb thumb_geometry(int32_t count, int32_t first)
{
    // A default Thumb fills the whole track. It is returned unchanged when every entry fits in the
    // view.
    Thumb t;
    if (count <= PANEL_ROWS)
        return t;
    const float n = static_cast<float>(count - PANEL_ROWS);
    // The height shrinks with the number of hidden rows n as track / (1 + 0.04 n). For example, 50
    // hidden rows make the divisor 3, giving a thumb a third of the track, never below
    // THUMB_MIN_HEIGHT.
    float h = static_cast<float>(TRACK_HEIGHT) / (n * 0.04f + 1.0f);
    t.height = static_cast<int>(h);
    if (t.height < THUMB_MIN_HEIGHT)
        t.height = THUMB_MIN_HEIGHT;
    // Maps first from 0..n linearly onto TRACK_TOP .. TRACK_TOP + (TRACK_HEIGHT - height). With
    // first = n, the thumb's bottom lands on the track's bottom.
    const float top = static_cast<float>(TRACK_HEIGHT - t.height) / n * static_cast<float>(first) +
                      static_cast<float>(TRACK_TOP);
    t.top = static_cast<int>(top);
    return t;
}

void draw_scroll_bar(int side, int top, int height, int pressed)
{
    const Rect track = SCROLL_TRACK[side];
    const int x = track.x;
    const int end = THUMB_TOP.h;  // the rows of each end piece
    // The whole track is cleared first, so an earlier thumb at another position disappears.
    fill_area(track, 0);
    put_piece(MainPicture, THUMB_TOP, x, top);
    put_piece(MainPicture, THUMB_BOTTOM, x, top + height - end);
    vline(x, top + end, height - 2 * end, SHADE_2);
    vline(x + track.w - 1, top + end, height - 2 * end, SHADE_4);
    // The interior fill is drawn last over the end pieces' inside, leaving a one-pixel rim and the
    // two shaded side lines. A pressed thumb (pressed 1) gets THUMB_HELD.
    fill_rect(x + 1, top + 1, track.w - 2, height - 2, pressed == 1 ? THUMB_HELD : PAPER);
}

int highlight_colour(const DirEntry& e)
{
    std::string name(e.text + ENTRY_NAME, 13);
    // The name is cut at its first blank. A name with no dot is looked up under the extension
    // "mmm", and one with several dots under everything after the first dot.
    name.resize(std::min(name.find(' '), name.size()));
    const size_t dot = name.find('.');
    const std::string ext = dot == std::string::npos ? std::string("mmm") : name.substr(dot + 1);

    const TypeTable& t = settings.HighlightTable;
    // Scans from settings.highlight_types (clamped to the table) until a 0xFF byte or the table's
    // end. Each entry is expected to be a 0-preceded "EXT=digits" run.
    for (size_t p = std::min(settings.highlight_types, t.size()); p < t.size() && t[p] != 0xFF; p++) {
        // Only a position right after a 0 byte starts an entry; position 0 is never one.
        if (p == 0 || t[p - 1] != 0)
            continue;
        // The '=' must sit exactly ext.size() bytes on. For example, extension "TX" is not matched
        // by "TXT=...", because 'T' stands where '=' would be.
        if (p + ext.size() >= t.size() || t[p + ext.size()] != '=')
            continue;
        std::string_view at(reinterpret_cast<const char*>(t.data()) + p, ext.size());
        if (prefix_matches(at, ext, ext.size()) != 0)
            continue;
        int value = 0;
        // Digits after '=' accumulate in decimal; no digits gives colour 0. The result is masked
        // to 8 bits.
        for (size_t q = p + ext.size() + 1; q < t.size() && t[q] >= '0' && t[q] <= '9'; q++)
            value = value * 10 + (t[q] - '0');
        return value & 0xFF;
    }
    return settings.NORMAL;
}

std::string header_text(const Panel& p)
{
    // A single blank (unusable panel) or a one-character path is shown as it is.
    if (p.path == " " || p.path.size() < 2)
        return p.path;
    // The header is the drive part (first two characters) plus the last component after the final
    // backslash. For example, "C:\WORK\SRC" gives "C:SRC", and the root "C:\" gives just "C:".
    std::string text = p.path.substr(0, 2);
    const size_t slash = p.path.rfind('\\');
    if (slash != std::string::npos)
        text += p.path.substr(slash + 1);
    text.resize(31, ' ');
    const std::string free = std::to_string(p.free_bytes);
    const size_t n = std::min<size_t>(free.size(), 31);
    // The free-byte figure is right-aligned over the end of the 31-character field and overwrites
    // a long name's tail. For example, 1234 free bytes fill characters 27..30.
    text.replace(31 - n, n, free, free.size() - n, n);
    return text;
}

void draw_panel_rows(int side, int32_t first)
{
    const Panel& p = panels[side];
    draw_text(HEADER_TEXT_X[side], HEADER_TEXT_Y, header_text(p).c_str(), INK, 0);

    int r = 0;
    // Rows stop at PANEL_ROWS, at the end of the records, or at the first blank record.
    for (; r < PANEL_ROWS; r++) {
        // Widened to 64 bits so a negative or very large first cannot overflow before the bounds
        // check.
        const int64_t index = static_cast<int64_t>(first) + r;
        if (index < 0 || index >= static_cast<int64_t>(p.entries.size()))
            break;
        const DirEntry& e = p.entries[index];
        int ink = settings.NORMAL, paper = PANEL_PAPER;
        switch (e.text[0]) {
        // A blank record (kind ' ') marks the end of the listing: ink -1 makes the loop stop
        // there.
        case ' ': ink = -1; break;
        case 'C': ink = settings.STRUCTURES; break;
        case 'D': ink = settings.DIRECTORIES; break;
        // Lower-case kinds are selected entries and get SELECT_PAPER. Unknown kinds draw in NORMAL
        // on the panel paper.
        case 'd': ink = settings.DIRECTORIES; paper = SELECT_PAPER; break;
        case 'F': ink = highlight_colour(e); break;
        case 'f': ink = highlight_colour(e); paper = SELECT_PAPER; break;
        default: break;
        }
        if (ink < 0)
            break;
        char row[37];
        // Bytes 1..36 are drawn, which leaves out the kind letter and the record's terminator.
        std::memcpy(row, e.text + 1, 36);
        row[36] = 0;
        draw_text(ROW_TEXT_X[side], view_row_y(r), row, ink, paper);
    }
    // The rest of the area under the last row, but for its left column.
    if (r < PANEL_ROWS) {
        const Rect area = PANEL_AREA[side];
        fill_rect(ROW_CLEAR_X[side], view_row_y(r), area.x + area.w - ROW_CLEAR_X[side],
                  ROWS_BOTTOM - view_row_y(r), PANEL_PAPER);
    }
}

void draw_selection_summary(int side)
{
    // The pointer is hidden only when it could overlap the information areas. This function does
    // not show it again.
    if (pointer_hidden == 0 && mouse_y > 342)  // the pointer reaches into the information areas
        hide_pointer();
    const Panel& p = panels[side];
    int files = 0, dirs = 0;
    uint64_t bytes = 0;
    // Bounded by entry_count and both vectors, so a failed read (entry_count -1) counts nothing.
    const int32_t end = std::min<int64_t>(p.entry_count, std::min(p.entries.size(), p.sizes.size()));
    for (int32_t i = 0; i < end; i++) {
        const char k = p.entries[i].text[0];
        if (k == 'f')
            files++;
        else if (k == 'd')
            dirs++;
        else
            continue;
        // Only selected kinds 'f' and 'd' are summed, using the exact sizes kept beside the
        // records. A directory counts whatever size the tree commands stored for it.
        bytes += p.sizes[i];
    }
    const std::string one = std::to_string(files) + "/" + std::to_string(dirs);
    const std::string two = fit_number(bytes, 12);
    fill_area(SUMMARY_CLEAR[side], PAPER);
    draw_text(SUMMARY_TEXT_X[side], INFO_COUNTS_Y, one.c_str(), INK, PAPER);
    draw_text(SUMMARY_TEXT_X[side], INFO_BYTES_Y, two.c_str(), INK, PAPER);
}

// ---------------------------------------------------------------------------
// Reading and activating

void load_panel(int side)
{
    Panel& p = panels[side];
    const int32_t capacity = listing_capacity(p);
    // The totals are seeded with the panel's current values because a failed read leaves them
    // untouched.
    DirTotals t{p.total_bytes, p.dir_count, p.file_count};
    p.entry_count = read_directory(p.path, p.entries, p.sizes, capacity, t);
    sort_entries(p.entries, p.sizes, p.entry_count, capacity);
    p.total_bytes = t.total_bytes;
    p.dir_count = t.dir_count;
    p.file_count = t.file_count;
    // The reading corner is cleared only when the listing stopped at least two records short of
    // its capacity.
    if (p.entry_count <= capacity - 2)
        fill_area(READING_CORNER, PAPER);

    // A drive whose space cannot be read shows 0 free bytes rather than
    // the figure of whichever drive was asked last.
    p.free_bytes = 0;
    // The free figure is taken only when disk_space succeeded and the panel's drive (upper-cased)
    // is the current drive. A negative figure is clamped to 0.
    if (!p.path.empty() && disk_space(p.path[0]) >= 0 && current_drive() == upper(p.path[0]))
        p.free_bytes = static_cast<uint64_t>(std::max<int64_t>(disk_space_info.free_bytes, 0));
    // A failed (-1) or empty read zeroes all three totals.
    if (p.entry_count <= 0) {
        p.total_bytes = 0;
        p.file_count = 0;
        p.dir_count = 0;
    }
    // Rows are drawn from 0, and first_visible is reset to match, so a re-read always starts at
    // the top.
    draw_panel_rows(side, 0);
    draw_totals(side);
    p.first_visible = 0;
    Thumb th = thumb_geometry(p.entry_count, 0);
    draw_scroll_bar(side, th.top, th.height, 0);
    draw_selection_summary(side);
}

void activate_panel(int side)
{
    if (side != active_panel) {
        const Panel& p = panels[side];
        // The DOS drive and directory follow the active panel, so commands run there.
        if (!p.path.empty())
            change_drive(p.path[0]);
        dos_chdir(p.path);
        hide_pointer();
        active_panel = side;
        // Panels are numbered 1 and 2, so 3 - side is the other one. Its title bar gets the
        // inactive piece.
        const Rect on = TITLE_BAR[side], off = TITLE_BAR[3 - side];
        put_piece(MainPicture, TITLE_ACTIVE, on.x, on.y);
        put_piece(MainPicture, TITLE_INACTIVE, off.x, off.y);
        draw_panel_rows(2, panels[2].first_visible);
        draw_panel_rows(1, panels[1].first_visible);
        other_dir_tried = 0;
    }
    // The arrow is drawn even when the panel was already active.
    draw_arrow();
}

// ---------------------------------------------------------------------------
// Scrolling

void scroll_panel(int side, int down, int32_t count)
{
    Panel& p = panels[side];
    // Nothing scrolls when every entry fits in the view.
    if (p.entry_count < PANEL_ROWS + 1)
        return;
    const int32_t old = p.first_visible;
    int64_t first = p.first_visible;
    // The move is clamped to 0..last_top_index. For example, 40 entries with first 10 and count 25
    // gives min(35, 15) = 15. It is computed in 64 bits so the count 99999 cannot overflow.
    if (down)
        first = std::min<int64_t>(first + count, last_top_index(p));
    else
        first = std::max<int64_t>(first - count, 0);
    p.first_visible = static_cast<int32_t>(first);
    // Nothing is redrawn when the clamp left the position unchanged.
    if (p.first_visible == old)
        return;
    Thumb t = thumb_geometry(p.entry_count, p.first_visible);
    hide_pointer();
    draw_scroll_bar(side, t.top, t.height, 0);
    draw_panel_rows(side, p.first_visible);
    draw_pointer();
}

int panel_side_at(int x, int y)
{
    for (int side = 1; side <= 2; ++side) {
        const Rect& rows = PANEL_AREA[side];
        const Rect& track = SCROLL_TRACK[side];
        // The hit box runs from the rows' left edge to the track's right edge, within the rows'
        // vertical extent. The left panel is tried first.
        if (x >= rows.x && x < track.x + track.w && y >= rows.y && y < rows.y + rows.h)
            return side;
    }
    return 0;
}

void wheel_scroll(int side, int notches)
{
    constexpr int ROWS_A_NOTCH = 3;
    // Negative notches scroll down. For example, -2 notches make 6 rows down.
    const int down = notches < 0 ? 1 : 0;
    const int64_t rows = static_cast<int64_t>(std::abs(notches)) * ROWS_A_NOTCH;
    if (settings.smooth_scroll != 1) {
        // Without smooth scrolling, all rows go in one call, capped at 99999.
        scroll_panel(side, down, static_cast<int32_t>(std::min<int64_t>(rows, 99999)));
        return;
    }
    const Panel& p = panels[side];
    // Smooth scrolling moves one row per pass and waits a retrace between passes. It stops early
    // at a close request.
    for (int64_t i = 0; i < rows && !plat_close_requested(); ++i) {
        const int32_t before = p.first_visible;
        scroll_panel(side, down, 1);
        if (p.first_visible == before)
            return;                     // at the end: no passes spent on nothing
        if (i + 1 < rows)
            wait_retrace();
    }
}

namespace {

// One page up or down from the scroll track.
void page_once(int side, bool down)
{
    Panel& p = panels[side];
    // Moves a page (PANEL_ROWS rows) clamped to 0..last_top_index. There is no check that the
    // entries exceed the view, and scroll_bar_click makes that check before calling.
    if (down)
        p.first_visible = std::min(p.first_visible + PANEL_ROWS, last_top_index(p));
    else
        p.first_visible = std::max(p.first_visible - PANEL_ROWS, 0);
    hide_pointer();
    Thumb t = thumb_geometry(p.entry_count, p.first_visible);
    draw_scroll_bar(side, t.top, t.height, 0);
    draw_pointer();
    draw_panel_rows(side, p.first_visible);
}

bool beyond_thumb(const Panel& p, bool down)
{
    Thumb t = thumb_geometry(p.entry_count, p.first_visible);
    // Uses the thumb at the current first_visible, so repeated paging stops once the thumb has
    // reached the pointer.
    return down ? mouse_y > t.top + t.height : mouse_y < t.top;
}

// Pages once, then after 20 passes once per pass while the pointer stays
// on the same side of the thumb.
void page_repeat(int side, bool down)
{
    Panel& p = panels[side];
    page_once(side, down);
    int passes = 0;
    while (left_held()) {
        wait_retrace();
        passes++;
        read_mouse(mouse_x, mouse_y, mouse_buttons);
        if (!(mouse_buttons & 1) || !beyond_thumb(p, down))
            break;
        // The first 20 passes (retraces) after the initial page are a delay before repeating
        // begins.
        if (passes > 20)
            page_once(side, down);
    }
    release_wait();
}

// The pointer lies outside the span of the rows, so it can be drawn before them.
bool pointer_beside_rows(int side)
{
    // Right of the left area; left of the right area's rows (x 323, the
    // pointer's width before them) or right of it.
    return side == 1 ? mouse_x >= PANEL_AREA[1].x + PANEL_AREA[1].w
                     : (mouse_x < 323 || mouse_x >= PANEL_AREA[2].x + PANEL_AREA[2].w);
}

void drag_thumb(int side, Thumb t)
{
    Panel& p = panels[side];
    draw_scroll_bar(side, t.top, t.height, 1);
    // The offset keeps the point where the thumb was grabbed under the pointer.
    const int offset = mouse_y - t.top;
    // Converts a thumb offset back into a row as offset * (count + 1) / TRACK_HEIGHT. For example,
    // with 99 entries a thumb moved half the track down gives row 50, then clamped to
    // last_top_index (74).
    const float scale = static_cast<float>(TRACK_HEIGHT) / static_cast<float>(p.entry_count + 1);
    const int max_top = TRACK_BOTTOM - t.height;
    int drawn_top = t.top;
    int last_x = mouse_x, last_y = mouse_y;
    while (left_held()) {
        read_mouse(mouse_x, mouse_y, mouse_buttons);
        // The upper bound is raised to TRACK_TOP when the thumb is as tall as the track, keeping
        // std::clamp's bounds in order.
        const int top = std::clamp(mouse_y - offset, TRACK_TOP, std::max(max_top, TRACK_TOP));
        int64_t first = static_cast<int64_t>(static_cast<float>(top - TRACK_TOP) / scale);
        p.first_visible = static_cast<int32_t>(std::clamp<int64_t>(first, 0, last_top_index(p)));
        wait_retrace();
        const bool moved_y = mouse_y != last_y;
        const bool moved = moved_y || mouse_x != last_x;
        // Rows and bar are redrawn only when a vertical move changed the thumb's top. A horizontal
        // move only redraws the pointer.
        if (moved_y && top != drawn_top) {
            hide_pointer();
            draw_scroll_bar(side, top, t.height, 1);
            drawn_top = top;
            // The pointer is drawn before the rows only when it lies outside them, so the row
            // drawing cannot cover it.
            if (pointer_beside_rows(side)) {
                draw_pointer();
                draw_panel_rows(side, p.first_visible);
            } else {
                draw_panel_rows(side, p.first_visible);
                draw_pointer();
            }
        } else if (moved) {
            draw_pointer();
        }
        last_x = mouse_x;
        last_y = mouse_y;
    }
    hide_pointer();
    // The bar is redrawn unpressed at the last drawn top rather than being recomputed from
    // thumb_geometry.
    draw_scroll_bar(side, drawn_top, t.height, 0);
    draw_pointer();
    draw_panel_rows(side, p.first_visible);
}

}  // namespace

void scroll_bar_click(int side)
{
    Panel& p = panels[side];
    if (p.entry_count <= PANEL_ROWS)
        return;
    hide_pointer();
    Thumb t = thumb_geometry(p.entry_count, p.first_visible);
    // A click above the thumb pages up, below it pages down, and on the thumb starts a drag.
    if (mouse_y < t.top)
        page_repeat(side, false);
    else if (mouse_y > t.top + t.height)
        page_repeat(side, true);
    else
        drag_thumb(side, t);
}

// ---------------------------------------------------------------------------
// Refresh for commands

void redraw_panel(int side, bool with_summary)
{
    Panel& p = panels[side];
    draw_panel_rows(side, p.first_visible);
    Thumb t = thumb_geometry(p.entry_count, p.first_visible);
    // The bar is drawn after the rows, following a retrace wait.
    wait_retrace();
    draw_scroll_bar(side, t.top, t.height, 0);
    if (with_summary)
        draw_selection_summary(side);
}

static void redraw_side(int side)
{
    Panel& p = panels[side];
    hide_pointer();
    draw_panel_rows(side, p.first_visible);
    Thumb t = thumb_geometry(p.entry_count, p.first_visible);
    draw_scroll_bar(side, t.top, t.height, 0);
    draw_selection_summary(side);
    // Leaves the panel's drive current. After redraw_other_panel, that is the other panel's drive.
    if (!p.path.empty())
        change_drive(p.path[0]);
}

void redraw_active_panel() { redraw_side(active_panel); }
void redraw_other_panel() { redraw_side(3 - active_panel); }

static void reload_side(int side)
{
    Panel& p = panels[side];
    // The scroll position is kept across the re-read and clamped to the new listing.
    const int32_t kept = p.first_visible;
    hide_pointer();
    fill_area(PANEL_AREA[side], PANEL_PAPER);
    // The drive is changed before load_panel, whose free-space check requires the panel's drive to
    // be current.
    if (!p.path.empty())
        change_drive(p.path[0]);
    load_panel(side);
    p.first_visible = std::clamp(kept, 0, last_top_index(p));
    // load_panel drew from row 0, so the rows and bar are drawn again at the kept position.
    draw_panel_rows(side, p.first_visible);
    Thumb t = thumb_geometry(p.entry_count, p.first_visible);
    draw_scroll_bar(side, t.top, t.height, 0);
}

void reload_active_panel() { reload_side(active_panel); }

void reload_other_panel()
{
    reload_side(3 - active_panel);
    const Panel& a = active();
    // Makes the active panel's drive current again after reloading the other panel.
    if (!a.path.empty())
        change_drive(a.path[0]);
}

void reload_both_panels()
{
    // The other panel goes first so the active panel's drive is current at the end.
    reload_other_panel();
    reload_active_panel();
}

void show_folder_in_title()
{
    // Does nothing before start-up activates a panel (active_panel 0).
    if (active_panel != 1 && active_panel != 2)
        return;
    const std::string& path = active().path;
    if (path.empty() || path == " ")
        plat_set_title(TITLE_NAME);
    else
        plat_set_title(path + " - " + TITLE_NAME);
}
