/*
 * Runs the program's main screen. `main_loop` repeats `main_loop_pass` until it returns false.
 * Each pass, in order, shows the folder, reads the mouse and wheel, dispatches at most one key,
 * and hit-tests the pointer against `main_gadgets`. Then it runs a left or right click through its
 * guards, waits for the retrace, and advances the status and idle counters that clear messages and
 * start the blanker. The passes share state through `idle_passes`, `status_timer`,
 * `other_dir_tried`, `active_panel` and the last pointer position.
 */
#include "app/main_loop.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/commands.h"
#include "app/dirs.h"
#include "app/startup.h"
#include "config/settings.h"
#include "panels/panel.h"
#include "platform/platform.h"
#include "screen/keys.h"
#include "screen/layout.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"


// Starts at -1 so the first pass always counts as motion and clears `idle_passes`.
static int32_t last_x = -1, last_y = -1;

// Passes of rest before the blanker starts. A blank time below one second
// would start it again right after every motion, and one too long for a
// count of passes would overflow it: both are held to what works.
static int32_t blank_passes()
{
    // Converts `blank_time` to 60 passes per second. For example, 0 is raised to 1 and gives 60
    // passes, and 120 gives 7200.
    const int64_t seconds = std::clamp<int64_t>(settings.blank_time, 1, BLANK_TIME_MAX);
    return static_cast<int32_t>(seconds * 60);
}

// Turns a Rect into a Gadget entry: the code, then x, y, w, h.
constexpr Gadget gadget(int32_t code, Rect r) { return {code, r.x, r.y, r.w, r.h}; }

using namespace main_pic;

// Hit-testing takes the first match: the right title bar owns column 599,
// which the right re-read button would share.
const Gadget main_gadgets[] = {
    gadget(GADGET_ROWS_LEFT, LEFT_PANEL),
    gadget(GADGET_ROWS_RIGHT, RIGHT_PANEL),
    gadget(GADGET_DRIVES, DRIVE_BUTTON),
    gadget(GADGET_COPY_TO_RIGHT, COPY_LEFT_TO_RIGHT),
    gadget(GADGET_COPY_TO_LEFT, COPY_RIGHT_TO_LEFT),
    gadget(GADGET_EXCHANGE, EXCHANGE_ARROW),
    gadget(GADGET_SELECT_ALL, SELECT_ALL),
    gadget(GADGET_DESELECT_ALL, DESELECT_ALL),
    gadget(GADGET_INVERT, INVERT_SELECTION),
    gadget(GADGET_PATTERN, SELECT_PATTERN),
    gadget(GADGET_REREAD_LEFT, REREAD_LEFT),
    gadget(GADGET_CLOSE, CLOSE_BOX),
    gadget(GADGET_FIRST_PAGE_LEFT, FIRST_PAGE_LEFT),
    gadget(GADGET_LAST_PAGE_LEFT, LAST_PAGE_LEFT),
    gadget(GADGET_TITLE_LEFT, LEFT_TITLE),
    gadget(GADGET_TITLE_RIGHT, RIGHT_TITLE_GADGET),
    gadget(GADGET_REREAD_RIGHT, REREAD_RIGHT),
    gadget(GADGET_FIRST_PAGE_RIGHT, FIRST_PAGE_RIGHT),
    gadget(GADGET_LAST_PAGE_RIGHT, LAST_PAGE_RIGHT),
    gadget(GADGET_TRACK_LEFT, LEFT_TRACK),
    gadget(GADGET_TRACK_RIGHT, RIGHT_TRACK),
    gadget(GADGET_ROOT, grid_button(0, 0)),
    gadget(GADGET_COMPARE, grid_button(0, 1)),
    gadget(GADGET_RELABEL, grid_button(0, 2)),
    gadget(GADGET_OPTIONS, grid_button(0, 3)),
    gadget(GADGET_EXIT, grid_button(0, 4)),
    gadget(GADGET_READ, grid_button(1, 0)),
    gadget(GADGET_VIEW, grid_button(1, 1)),
    gadget(GADGET_PLAY, grid_button(1, 2)),
    gadget(GADGET_TEXT_EDIT, grid_button(1, 3)),
    gadget(GADGET_HEX_EDIT, grid_button(1, 4)),
    gadget(GADGET_COPY, COPY_PART),
    gadget(GADGET_COPY_AS, COPY_AS_GADGET),
    gadget(GADGET_RENAME, grid_button(2, 1)),
    gadget(GADGET_DELETE, grid_button(2, 2)),
    gadget(GADGET_MOVE, grid_button(2, 3)),
    gadget(GADGET_MAKE_DIR, grid_button(2, 4)),
    gadget(GADGET_ATTRIBUTES, grid_button(3, 0)),
    gadget(GADGET_SEARCH, grid_button(3, 1)),
    gadget(GADGET_LIST, grid_button(3, 2)),
    gadget(GADGET_EXTRACT, grid_button(3, 3)),
    gadget(GADGET_PACK, grid_button(3, 4)),
    gadget(GADGET_DIR_SIZE, grid_button(4, 0)),
    gadget(GADGET_DRIVE_INFO, grid_button(4, 1)),
    gadget(GADGET_RUN, grid_button(4, 2)),
    gadget(GADGET_SHELL, grid_button(4, 3)),
    gadget(GADGET_FORMAT, grid_button(4, 4)),
    gadget(GADGET_ABOUT, ABOUT_BUTTON),
    {GADGET_END, 0, 0, 0, 0},
};

// ---------------------------------------------------------------------------
// Small helpers of the modal boxes

// The boxes stay until a key (read and dropped) or a button.
static void wait_key_or_click()
{
    // Waits for the buttons to be released first, so the click that opened a box does not close it
    // straight away.
    wait_release();
    for (;;) {
        pointer_pass();
        // A key that ends the box is thrown away with any others waiting, so none of them reach
        // `dispatch_key`.
        if (bios_key_peek()) {
            discard_keys();
            return;
        }
        if (mouse_buttons != 0)
            return;
    }
}

void draw_ready_line()
{
    // Only the value 1 shows Win95; any other value shows MS-Dos.
    if (settings.win_long_names == 1)
        draw_text(STATUS_TEXT_X, STATUS_TEXT_Y, "Status: Ready                                          Run mode: Win95",
                  INK, PAPER);
    else
        draw_text(STATUS_TEXT_X, STATUS_TEXT_Y, "Status: Ready                                         Run mode: MS-Dos",
                  INK, PAPER);
}

// ---------------------------------------------------------------------------
// The three boxes

void about_box()
{
    hide_pointer();
    const Rect at = ABOUT_PLACE;
    // Saves the screen under the box into `work_buffer`, so the same block can be put back when
    // the box closes.
    get_block(work_buffer, at.x, at.y, at.w, at.h);
    put_piece(MainPicture, ABOUT_PRESSED, ABOUT_BUTTON.x, ABOUT_BUTTON.y);
    put_piece(BoxPicture, box_pic::ABOUT_BOX, at.x, at.y);
    status_show("Remember to read README file!");
    wait_key_or_click();
    // Hidden again because the pointer is drawn while waiting, and it would otherwise be saved
    // into or left over the restored block.
    hide_pointer();
    put_block(work_buffer, at.x, at.y, at.w, at.h, at.w);
    // Puts the about button's normal look back over the pressed one.
    restore_main(ABOUT_BUTTON);
    wait_release();
    status_clear();
}

void key_help()
{
    hide_pointer();
    using box_pic::KEY_HELP_UPPER, box_pic::KEY_HELP_LOWER;
    const Rect at = KEY_HELP_PLACE;
    get_block(work_buffer, at.x, at.y, at.w, at.h);
    put_piece(BoxPicture, KEY_HELP_UPPER, at.x, at.y);
    // The lower half goes right below the upper one, so KEY_HELP_PLACE has to cover both pieces
    // together.
    put_piece(BoxPicture, KEY_HELP_LOWER, at.x, at.y + KEY_HELP_UPPER.h);
    wait_key_or_click();
    hide_pointer();
    put_block(work_buffer, at.x, at.y, at.w, at.h, at.w);
    wait_release();
}

void show_free_memory()
{
    char line[80];
    std::snprintf(line, sizeof line, "Free memory: %llu bytes",
                  static_cast<unsigned long long>(plat_free_memory()));
    hide_pointer();
    status_show(line);
    // Resets the status count, so the message is cleared when it reaches `status_delay`.
    status_timer = 0;
}

// ---------------------------------------------------------------------------
// F5: redraw and re-read everything

void draw_main_screen()
{
    show_picture(MainPicture);
    fill_area(LEFT_TOTALS, PAPER);
    fill_area(LEFT_SUMMARY, PAPER);
    fill_area(LEFT_PANEL, PANEL_PAPER);
    fill_area(RIGHT_PANEL, PANEL_PAPER);
}

void redraw_everything()
{
    vesa_mode_info();
    vesa_set_mode(0x101);
    set_palette(Palette);
    draw_main_screen();
    // The pointer is reset to the corner and marked hidden, so the next `draw_pointer` draws it
    // afresh on the new screen.
    mouse_x = mouse_y = 0;
    pointer_hidden = 1;
    load_panel(1);
    load_panel(2);
    // The other panel is activated first, so the panel that was active ends up active again. If
    // side 1 was active, side 2 is activated and then side 1.
    if (active_panel == 1) {
        activate_panel(2);
        activate_panel(1);
    } else {
        activate_panel(1);
        activate_panel(2);
    }
}

// ---------------------------------------------------------------------------
// Keys

void dispatch_key(uint16_t word)
{
    // A letter key jumps within the active panel and never reaches the switch below.
    if (const char letter = key_letter(word)) {
        jump_to_letter(active_panel, letter);
        return;
    }
    switch (word) {
    case KEY_F5: redraw_everything(); break;
    case KEY_F6: show_free_memory(); break;
    case KEY_F7: key_help(); break;
    case KEY_SHIFT_F7:
        hide_pointer();
        status_clear();
        if (smooth_mouse == 0) {
            draw_text(STATUS_TEXT_X, STATUS_TEXT_Y, "Smooth mouse ON", INK, PAPER);
            smooth_mouse = 1;
        } else {
            draw_text(STATUS_TEXT_X, STATUS_TEXT_Y, "Smooth mouse OFF", INK, PAPER);
            smooth_mouse = 0;
        }
        status_timer = 0;
        break;
    // Starts the blanker soon by putting the idle count three short of the blanker threshold.
    // Moving the pointer in the meantime resets the count and cancels it.
    case KEY_F8: idle_passes = blank_passes() - 3; break;
    case KEY_SHIFT_F8:
        idle_passes = blank_passes() - 3;
        // Also sets the test flag, which goes to `run_blanker` and is cleared after the blanker
        // returns.
        blanker_test = 1;
        break;
    case KEY_F4: export_selection_list(); break;
    case KEY_SHIFT_F5: save_screenshot(Palette); break;
    case KEY_GREY_PAGE_DOWN: scroll_panel(active_panel, 1, PANEL_ROWS); break;
    case KEY_GREY_PAGE_UP: scroll_panel(active_panel, 0, PANEL_ROWS); break;
    case KEY_GREY_DOWN: scroll_panel(active_panel, 1, 1); break;
    case KEY_GREY_UP: scroll_panel(active_panel, 0, 1); break;
    // 99999 rows is more than any listing, so the panel scrolls fully to the end or the top.
    case KEY_GREY_END: scroll_panel(active_panel, 1, 99999); break;
    case KEY_GREY_HOME: scroll_panel(active_panel, 0, 99999); break;
    // `3 - side` swaps sides 1 and 2.
    case KEY_TAB: activate_panel(3 - active_panel); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Clicks

struct Guards {
    bool no_entries, no_selection, other_dir_failed;
};

static bool other_directory_fails()
{
    Panel& o = other();
    // Checked only once until `other_dir_tried` is cleared by swapping or copying panels. A blank
    // or empty path counts as not failed.
    if (o.path.empty() || o.path[0] == ' ' || other_dir_tried != 0)
        return false;
    std::string scratch = active().path;
    bool failed = enter_directory(o.path) != 0;
    // A path that cannot be entered is replaced by a single space. That marks it as blank for
    // later tests.
    if (failed)
        o.path.assign(1, ' ');
    // Goes back to the active panel's directory, so the test leaves the current directory
    // unchanged.
    enter_directory(scratch);
    other_dir_tried = 1;
    return failed;
}

void sync_with_active_panel(bool enter_floppies)
{
    Panel& a = active();
    if (a.path.empty() || a.path[0] == ' ')
        return;
    char letter = a.path[0];
    if (current_drive_letter() != letter)
        select_drive(letter);
    // On drives A and B, the directory is entered only when asked to. Drives above B are always
    // entered.
    if (enter_floppies || current_drive_letter() > 'B')
        enter_directory(a.path);
}

static void reread_panel_button(int side)
{
    const Rect b = side == 1 ? REREAD_LEFT : REREAD_RIGHT;
    if (active_panel != side)
        activate_panel(side);
    hide_pointer();
    put_piece(MainPicture, REREAD_PRESSED, b.x, b.y);
    // The panel area is cleared before reloading, so the listing is drawn on fresh paper.
    fill_area(PANEL_AREA[side], PANEL_PAPER);
    load_panel(side);
    wait_release();
    hide_pointer();
    restore_main(b);
}

// Runs the command of a button code when its guard lets it; returns the code
// the loop continues with (the exit button turns into the close box).
static int run_left_click(int code, const Guards& g)
{
    // E means the active panel has no entries, S means nothing is selected, and O means the other
    // panel's directory could not be entered. Copy, move and copy-as need all three to be false.
    const bool E = g.no_entries, S = g.no_selection, O = g.other_dir_failed;
    switch (code) {
    case GADGET_READ: if (!E && !S) read_selected_files(); break;
    case GADGET_VIEW: if (!E && !S) view_command(); break;
    case GADGET_PLAY: if (!E && !S) play_command(); break;
    case GADGET_HEX_EDIT: if (!E && !S) hex_edit_command(); break;
    case GADGET_RENAME: if (!E && !S) cmd_rename(); break;
    case GADGET_DELETE: if (!E && !S) cmd_delete(); break;
    case GADGET_ATTRIBUTES: if (!E && !S) attributes_command(); break;
    case GADGET_COPY: if (!E && !S && !O) cmd_copy(); break;
    case GADGET_MOVE: if (!E && !S && !O) cmd_move(); break;
    case GADGET_COPY_AS: if (!E && !S && !O) cmd_copy_as(); break;
    case GADGET_TEXT_EDIT: if (!E) text_edit_command(); break;
    case GADGET_SEARCH: if (!E) search_files(); break;
    case GADGET_DIR_SIZE: if (!E) cmd_dir_size(); break;
    case GADGET_SELECT_ALL: if (!E) select_all(active_panel); break;
    case GADGET_DESELECT_ALL: if (!E) deselect_all(active_panel); break;
    case GADGET_FIRST_PAGE_LEFT: if (!E) go_top(1); break;
    case GADGET_LAST_PAGE_LEFT: if (!E) go_end(1); break;
    case GADGET_FIRST_PAGE_RIGHT: if (!E) go_top(2); break;
    case GADGET_LAST_PAGE_RIGHT: if (!E) go_end(2); break;
    case GADGET_INVERT: if (!E) invert_selection(active_panel); break;
    case GADGET_PATTERN: if (!E) select_by_pattern(); break;
    case GADGET_LIST: if (!S) list_archives(); break;
    case GADGET_EXTRACT: if (!S) extract_archives(); break;
    case GADGET_PACK: if (!S) pack_selection(); break;
    case GADGET_MAKE_DIR: {
        char d = current_drive_letter();
        // Making a directory is allowed in an empty panel only on drives A or B.
        if (!E || d == 'A' || d == 'B')
            cmd_make_dir();
        break;
    }
    case GADGET_ROWS_LEFT:
    case GADGET_ROWS_RIGHT: {
        int side = code == GADGET_ROWS_LEFT ? 1 : 2;
        if (active_panel != side)
            activate_panel(side);
        if (!E)
            click_entries(side);
        break;
    }
    case GADGET_ROOT: root_directory(); break;
    case GADGET_COMPARE: compare_panels(); break;
    case GADGET_RELABEL: relabel_dialog(); break;
    case GADGET_OPTIONS: options_menu(); break;
    case GADGET_EXIT:
        hide_pointer();
        put_piece_sprite(MainPicture, GRID_OVERLAY_127, GRID_X[0], GRID_Y[4]);
        // The exit button does no command here. It returns the close-box code, and the loop then
        // ends on a left click.
        return GADGET_CLOSE;
    case GADGET_DRIVE_INFO: drive_info(); break;
    case GADGET_RUN: run_command(); break;
    case GADGET_SHELL: shell_command(); break;
    case GADGET_FORMAT: format_dialog(); break;
    case GADGET_DRIVES: drive_dialog(); break;
    // A changed other panel must be tested again on the next click, so the once-only check is
    // re-armed.
    case GADGET_EXCHANGE: swap_panels(); other_dir_tried = 0; break;
    case GADGET_COPY_TO_RIGHT: copy_panel(1, 2); other_dir_tried = 0; break;
    case GADGET_COPY_TO_LEFT: copy_panel(2, 1); other_dir_tried = 0; break;
    case GADGET_REREAD_LEFT: reread_panel_button(1); break;
    case GADGET_REREAD_RIGHT: reread_panel_button(2); break;
    case GADGET_TITLE_LEFT: activate_panel(1); break;
    case GADGET_TITLE_RIGHT: activate_panel(2); break;
    case GADGET_TRACK_LEFT:
    case GADGET_TRACK_RIGHT: {
        int side = code == GADGET_TRACK_LEFT ? 1 : 2;
        scroll_bar_click(side);
        // Enters the panel's path after the track click, so the current directory follows that
        // panel.
        enter_directory(panels[side].path);
        break;
    }
    case GADGET_ABOUT: about_box(); break;
    default: break;
    }
    return code;
}

static void right_click(int code)
{
    Panel& a = active();
    std::string scratch = a.path;
    // Enters the other panel's directory and then the active one's. The current directory ends at
    // the active panel's path.
    enter_directory(other().path);
    enter_directory(scratch);
    bool no_entries = a.entry_count <= 0;
    if (code == GADGET_ROWS_LEFT || code == GADGET_ROWS_RIGHT) {
        activate_panel(code == GADGET_ROWS_LEFT ? 1 : 2);
        // A long name is shown only when the panel has entries. A right click on any other gadget
        // only synchronises the directory.
        if (!no_entries)
            show_long_name();
    }
    sync_with_active_panel(true);
    status_timer = 0;
}

static int left_click(int code)
{
    Guards g;
    // The selection count and the other-directory test are taken before the command runs, so the
    // guards reflect the state at the moment of the click.
    int selected = count_selected(active());
    g.other_dir_failed = other_directory_fails();
    g.no_entries = active().entry_count <= 0;
    g.no_selection = selected == 0;
    code = run_left_click(code, g);
    // After the command runs, the active panel's drive and directory are selected again, but
    // floppy directories are not entered.
    sync_with_active_panel(false);
    status_timer = 0;
    return code;
}

// ---------------------------------------------------------------------------
// The loop

bool main_loop_pass()
{
    show_folder_in_title();
    read_mouse(mouse_x, mouse_y, mouse_buttons);
    // The buttons are copied now, and this copy decides both the click and the close test at the
    // end of the pass.
    int buttons = mouse_buttons;
    if (mouse_wheel != 0) {
        idle_passes = 0;                // a turn of the wheel is the user at work
        if (int side = panel_side_at(mouse_x, mouse_y))
            wheel_scroll(side, mouse_wheel);
    }

    uint16_t word = bios_key_peek();
    if (word) {
        // Reads the peeked key and flushes any others, so each pass handles at most one key.
        bios_key_read();
        discard_keys();
        dispatch_key(word);
    }

    int code = hit_test(main_gadgets, mouse_x, mouse_y);
    // Only 1 (left) or 2 (right) counts as a click; any other button state does nothing.
    if (buttons == 1 || buttons == 2) {
        if (pointer_hidden == 0 && mouse_y < TOP_BAR_HEIGHT)
            hide_pointer();
        // A left-over message is cleared only once it has been shown for more than three counts.
        if (status_timer > 3)
            status_clear();
        if (buttons == 2)
            right_click(code);
        else
            code = left_click(code);
    }

    if (double_click_timer > 0)
        double_click_timer--;
    wait_retrace();
    draw_pointer();

    // Both tests need exact equality, so each stage happens once per status count. With
    // `status_delay` 100, the line is cleared at 100 and the ready line is drawn at 150.
    if (status_timer == settings.status_delay) {
        hide_pointer();
        status_clear();
    }
    if (status_timer == settings.status_delay + 50) {
        hide_pointer();
        draw_ready_line();
    }

    count_pass(idle_passes);
    count_pass(status_timer);
    // Any pointer motion resets the idle count, so the blanker needs `blank_passes()` passes
    // without movement.
    if (mouse_x != last_x || mouse_y != last_y) {
        last_x = mouse_x;
        last_y = mouse_y;
        idle_passes = 0;
    }
    if (idle_passes == blank_passes()) {
        save_screen();
        // A return of 1 reports low memory and 2 reports a missing picture file. Any other value
        // shows no message.
        int r = run_blanker(program_dir.c_str(), blanker_test);
        restore_screen();
        blanker_test = 0;
        status_clear();
        if (r == 1)
            draw_text(STATUS_TEXT_X, STATUS_TEXT_Y, "Screen blanker: Not enough memory!", INK, PAPER);
        else if (r == 2)
            draw_text(STATUS_TEXT_X, STATUS_TEXT_Y, "Screen blanker: File QMDATA3.DAT not found!", INK, PAPER);
        status_timer = 0;
    }

    if (quit_requested == 1 || plat_close_requested())
        return false;
    // The loop ends on a left click whose code is GADGET_CLOSE. This also happens when the exit
    // button was turned into that code.
    return !(code == GADGET_CLOSE && buttons == 1);
}

void main_loop()
{
    // All the work happens inside the pass; the body stays empty.
    while (main_loop_pass()) {
    }
}
