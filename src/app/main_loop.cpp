#include "app/main_loop.h"

#include <cstdio>
#include <string>

#include "app/commands.h"
#include "app/dirs.h"
#include "app/startup.h"
#include "config/settings.h"
#include "panels/panel.h"
#include "platform/platform.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"


static int32_t last_x = -1, last_y = -1;

const Gadget main_gadgets[] = {
    {41, 2, 49, 292, 306},   {42, 337, 49, 292, 306}, {26, 305, 326, 30, 57},
    {47, 305, 144, 30, 23},  {48, 305, 244, 30, 23},  {27, 305, 167, 30, 77},
    {28, 305, 37, 30, 20},   {29, 305, 57, 30, 20},   {45, 305, 77, 30, 20},
    {46, 305, 97, 30, 20},   {30, 264, 17, 41, 20},   {32, 0, 0, 17, 17},
    {33, 294, 37, 11, 10},   {34, 294, 345, 11, 10},  {35, 0, 17, 264, 20},
    {36, 336, 17, 264, 20},  {37, 599, 17, 41, 20},   {39, 629, 37, 11, 10},
    {40, 629, 345, 11, 10},  {43, 296, 49, 7, 294},   {44, 631, 49, 7, 294},
    {1, 0, 384, 127, 18},    {2, 0, 403, 127, 18},    {3, 0, 422, 127, 18},
    {4, 0, 441, 127, 18},    {5, 0, 460, 127, 18},    {6, 128, 384, 127, 18},
    {7, 128, 403, 127, 18},  {8, 128, 422, 127, 18},  {9, 128, 441, 127, 18},
    {10, 128, 460, 127, 18}, {11, 256, 384, 101, 18}, {50, 358, 384, 26, 18},
    {12, 256, 403, 127, 18}, {13, 256, 422, 127, 18}, {14, 256, 441, 127, 18},
    {15, 256, 460, 127, 18}, {16, 384, 384, 127, 18}, {17, 384, 403, 127, 18},
    {18, 384, 422, 127, 18}, {19, 384, 441, 127, 18}, {20, 384, 460, 127, 18},
    {21, 512, 384, 128, 18}, {22, 512, 403, 128, 18}, {23, 512, 422, 128, 18},
    {24, 512, 441, 128, 18}, {25, 512, 460, 128, 18}, {49, 594, 0, 46, 17},
    {GADGET_END, 0, 0, 0, 0},
};

// ---------------------------------------------------------------------------
// Small helpers of the modal boxes

// The boxes stay until a key (read and dropped) or a button.
static void wait_key_or_click()
{
    wait_release();
    for (;;) {
        pointer_pass();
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
    if (settings.win_long_names == 1)
        draw_text(23, 3, "Status: Ready                                          Run mode: Win95",
                  INK, PAPER);
    else
        draw_text(23, 3, "Status: Ready                                         Run mode: MS-Dos",
                  INK, PAPER);
}

// ---------------------------------------------------------------------------
// The three boxes

void about_box()
{
    hide_pointer();
    get_block(work_buffer, 196, 142, 248, 180);
    put_block(MainPicture + 77 * SCREEN_W + 6, 594, 0, 46, 17, SCREEN_W);
    put_block(BoxPicture + 0 * SCREEN_W + 392, 196, 142, 248, 180, SCREEN_W);
    status_show("Remember to read README file!");
    wait_key_or_click();
    hide_pointer();
    put_block(work_buffer, 196, 142, 248, 180, 248);
    put_block(MainPicture + 0 * SCREEN_W + 594, 594, 0, 46, 17, SCREEN_W);
    wait_release();
    status_clear();
}

void key_help()
{
    hide_pointer();
    get_block(work_buffer, 215, 146, 210, 119);
    put_block(BoxPicture + 212 * SCREEN_W + 417, 215, 146, 210, 92, SCREEN_W);
    put_block(BoxPicture + 400 * SCREEN_W + 417, 215, 238, 210, 27, SCREEN_W);
    wait_key_or_click();
    hide_pointer();
    put_block(work_buffer, 215, 146, 210, 119, 210);
    wait_release();
}

void show_free_memory()
{
    char line[80];
    std::snprintf(line, sizeof line, "Free memory: %llu bytes",
                  static_cast<unsigned long long>(plat_free_memory()));
    hide_pointer();
    status_show(line);
    status_timer = 0;
}

// ---------------------------------------------------------------------------
// F5: redraw and re-read everything

void draw_main_screen()
{
    show_picture(MainPicture);
    fill_rect(50, 357, 110, 24, PAPER);
    fill_rect(204, 357, 99, 24, PAPER);
    fill_rect(2, 49, 292, 306, PANEL_PAPER);
    fill_rect(337, 49, 292, 306, PANEL_PAPER);
}

void redraw_everything()
{
    vesa_mode_info();
    vesa_set_mode(0x101);
    set_palette(Palette);
    draw_main_screen();
    mouse_x = mouse_y = 0;
    pointer_hidden = 1;
    load_panel(1);
    load_panel(2);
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
    if (word >= 0x1E61 && word <= 0x2C7A && (word & 0xFF) >= 'a' && (word & 0xFF) <= 'z') {
        jump_to_letter(active_panel, word & 0xFF);
        return;
    }
    switch (word) {
    case 0x3F00: redraw_everything(); break;
    case 0x4000: show_free_memory(); break;
    case 0x4100: key_help(); break;
    case 0x5A00:
        hide_pointer();
        status_clear();
        if (smooth_mouse == 0) {
            draw_text(23, 3, "Smooth mouse ON", INK, PAPER);
            smooth_mouse = 1;
        } else {
            draw_text(23, 3, "Smooth mouse OFF", INK, PAPER);
            smooth_mouse = 0;
        }
        status_timer = 0;
        break;
    case 0x4200: idle_passes = settings.blank_time * 60 - 3; break;
    case 0x5B00:
        idle_passes = settings.blank_time * 60 - 3;
        blanker_test = 1;
        break;
    case 0x3E00: export_selection_list(); break;
    case 0x5800: save_screenshot(Palette); break;
    case 0x51E0: scroll_panel(active_panel, 1, 25); break;
    case 0x49E0: scroll_panel(active_panel, 0, 25); break;
    case 0x50E0: scroll_panel(active_panel, 1, 1); break;
    case 0x48E0: scroll_panel(active_panel, 0, 1); break;
    case 0x4FE0: scroll_panel(active_panel, 1, 99999); break;
    case 0x47E0: scroll_panel(active_panel, 0, 99999); break;
    case 0x0F09: activate_panel(3 - active_panel); break;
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
    if (o.path.empty() || o.path[0] == ' ' || other_dir_tried != 0)
        return false;
    std::string scratch = active().path;
    bool failed = enter_directory(o.path) != 0;
    if (failed)
        o.path.assign(1, ' ');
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
    if (enter_floppies || current_drive_letter() > 'B')
        enter_directory(a.path);
}

static void reread_panel_button(int side)
{
    const int x = side == 1 ? 264 : 599;
    if (active_panel != side)
        activate_panel(side);
    hide_pointer();
    put_block(MainPicture + 55 * SCREEN_W + 25, x, 17, 41, 20, SCREEN_W);
    fill_rect(side == 1 ? 2 : 337, 49, 292, 306, PANEL_PAPER);
    load_panel(side);
    wait_release();
    hide_pointer();
    put_block(MainPicture + 17 * SCREEN_W + x, x, 17, 41, 20, SCREEN_W);
}

// Runs the command of a button code when its guard lets it; returns the code
// the loop continues with (the exit button turns into the close box).
static int run_left_click(int code, const Guards& g)
{
    const bool E = g.no_entries, S = g.no_selection, O = g.other_dir_failed;
    switch (code) {
    case 6: if (!E && !S) read_selected_files(); break;
    case 7: if (!E && !S) view_command(); break;
    case 8: if (!E && !S) play_command(); break;
    case 10: if (!E && !S) hex_edit_command(); break;
    case 12: if (!E && !S) cmd_rename(); break;
    case 13: if (!E && !S) cmd_delete(); break;
    case 16: if (!E && !S) attributes_command(); break;
    case 11: if (!E && !S && !O) cmd_copy(); break;
    case 14: if (!E && !S && !O) cmd_move(); break;
    case 50: if (!E && !S && !O) cmd_copy_as(); break;
    case 9: if (!E) text_edit_command(); break;
    case 17: if (!E) search_files(); break;
    case 21: if (!E) cmd_dir_size(); break;
    case 28: if (!E) select_all(active_panel); break;
    case 29: if (!E) deselect_all(active_panel); break;
    case 33: if (!E) go_top(1); break;
    case 34: if (!E) go_end(1); break;
    case 39: if (!E) go_top(2); break;
    case 40: if (!E) go_end(2); break;
    case 45: if (!E) invert_selection(active_panel); break;
    case 46: if (!E) select_by_pattern(); break;
    case 18: if (!S) list_archives(); break;
    case 19: if (!S) extract_archives(); break;
    case 20: if (!S) pack_selection(); break;
    case 15: {
        char d = current_drive_letter();
        if (!E || d == 'A' || d == 'B')
            cmd_make_dir();
        break;
    }
    case 41:
    case 42: {
        int side = code - 40;
        if (active_panel != side)
            activate_panel(side);
        if (!E)
            click_entries(side);
        break;
    }
    case 1: root_directory(); break;
    case 2: compare_panels(); break;
    case 3: relabel_dialog(); break;
    case 4: options_menu(); break;
    case 5:
        hide_pointer();
        put_sprite(MainPicture + 96 * SCREEN_W + 7, 0, 460, 127, 18);
        return 32;
    case 22: drive_info(); break;
    case 23: run_command(); break;
    case 24: shell_command(); break;
    case 25: format_dialog(); break;
    case 26: drive_dialog(); break;
    case 27: swap_panels(); other_dir_tried = 0; break;
    case 47: copy_panel(1, 2); other_dir_tried = 0; break;
    case 48: copy_panel(2, 1); other_dir_tried = 0; break;
    case 30: reread_panel_button(1); break;
    case 37: reread_panel_button(2); break;
    case 35: activate_panel(1); break;
    case 36: activate_panel(2); break;
    case 43:
    case 44: {
        int side = code - 42;
        scroll_bar_click(side);
        enter_directory(panels[side].path);
        break;
    }
    case 49: about_box(); break;
    default: break;
    }
    return code;
}

static void right_click(int code)
{
    Panel& a = active();
    std::string scratch = a.path;
    enter_directory(other().path);
    enter_directory(scratch);
    bool no_entries = a.entry_count <= 0;
    if (code == 41 || code == 42) {
        activate_panel(code - 40);
        if (!no_entries)
            show_long_name();
    }
    sync_with_active_panel(true);
    status_timer = 0;
}

static int left_click(int code)
{
    Guards g;
    int selected = count_selected(active());
    g.other_dir_failed = other_directory_fails();
    g.no_entries = active().entry_count <= 0;
    g.no_selection = selected == 0;
    code = run_left_click(code, g);
    sync_with_active_panel(false);
    status_timer = 0;
    return code;
}

// ---------------------------------------------------------------------------
// The loop

bool main_loop_pass()
{
    read_mouse(mouse_x, mouse_y, mouse_buttons);
    int buttons = mouse_buttons;

    uint16_t word = bios_key_peek();
    if (word) {
        bios_key_read();
        discard_keys();
        dispatch_key(word);
    }

    int code = hit_test(main_gadgets, mouse_x, mouse_y);
    if (buttons == 1 || buttons == 2) {
        if (pointer_hidden == 0 && mouse_y < 17)
            hide_pointer();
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
    if (mouse_x != last_x || mouse_y != last_y) {
        last_x = mouse_x;
        last_y = mouse_y;
        idle_passes = 0;
    }
    if (idle_passes == settings.blank_time * 60) {
        save_screen();
        int r = run_blanker(program_dir.c_str(), blanker_test);
        restore_screen();
        blanker_test = 0;
        status_clear();
        if (r == 1)
            draw_text(23, 3, "Screen blanker: Not enough memory!", INK, PAPER);
        else if (r == 2)
            draw_text(23, 3, "Screen blanker: File QMDATA3.DAT not found!", INK, PAPER);
        status_timer = 0;
    }

    if (quit_requested == 1 || plat_close_requested())
        return false;
    return !(code == 32 && buttons == 1);
}

void main_loop()
{
    while (main_loop_pass()) {
    }
}
