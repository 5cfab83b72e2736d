// The options menu: colour presets, the settings editor, editing
// QMANAGER.CFG with the text editor, and reading the configuration again on
// the text console afterwards.
#include <string>
#include <utility>

#include "config/commands.h"
#include "config/config.h"
#include "config/config_text.h"
#include "config/presets.h"
#include "config/settings_editor.h"
#include "dos/exec.h"
#include "dos/fs.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

// The menu box; the picture under it stays in work_buffer while the menu is open.
constexpr int MENU_X = 240, MENU_Y = 195, MENU_W = 161, MENU_H = 91;
// Codes start at 1 so that MENU_GADGETS[code - 1] is that button; the table below must keep this
// order.
enum { PRESETS = 1, SETTINGS_EDITOR, EDIT_FILE, CLOSE };

const Gadget MENU_GADGETS[] = {
    {PRESETS, 249, 224, 69, 25},   {SETTINGS_EDITOR, 322, 224, 69, 25},
    {EDIT_FILE, 249, 252, 69, 25}, {CLOSE, 322, 252, 69, 25},
    {GADGET_END, 0, 0, 0, 0},
};

// The text console's pause before the graphics screen comes back: 0.6 s.
constexpr int PAUSE_PASSES = 36;

void draw_options_button_normal()
{
    hide_pointer();
    // Copies the button's normal look back from the main picture.
    put_block(main_at(0, 441), 0, 441, 127, 18, SCREEN_W);
}

void put_menu_area_back()
{
    hide_pointer();
    // Gives back the picture options_menu saved before drawing the menu.
    put_block(work_buffer, MENU_X, MENU_Y, MENU_W, MENU_H, MENU_W);
}

// Reads the file again into a fresh record (program paths and type tables
// empty, values as they are) and takes it only when the reading succeeded;
// otherwise asks for the defaults or the configuration in force.
void read_again()
{
    // Starting from a copy keeps every value the file does not set.
    Settings fresh = settings;
    for (const ProgramKey& k : program_keys)
        (fresh.*k.field).clear();
    // {0, 0xFF} is the empty table the builders give for a missing section.
    fresh.FileTypeTable = fresh.ViewTypeList = fresh.PlayTypeList = fresh.HighlightTable = {0, 0xFF};
    fresh.highlight_types = 0;
    if (read_config_into(fresh) == 0) {
        adopt_settings(std::move(fresh));
        return;
    }
    plat_console_write("\nCan't open QMANAGER.CFG file!\n");
    plat_console_write("Configuration file must be in same dir with exe.\n");
    plat_console_write("(In this case file can be still open. Or then this is BUG! :)\n");
    plat_console_write("Use defaults or old configurations (d/o)?\n");
    // Only a lower-case 'd' chooses the defaults, built on a copy of the current record; any other
    // key keeps the settings in force.
    if ((plat_key_wait() & 0xFF) == 'd') {
        Settings defaults = settings;
        install_defaults(defaults);
        adopt_settings(std::move(defaults));
    }
}

void back_to_graphics()
{
    mouse_setup(settings.xspeed, settings.yspeed);
    restore_screen();
}

void reload_config()
{
    draw_options_button_normal();
    save_screen();
    // Text mode, so the reader's progress and messages show on the console.
    plat_set_mode(0x03);
    if (!file_exists(config_file_name().c_str())) {
        plat_console_write("Can't open QMANAGER.CFG file!?\n");
        plat_console_write("Press any key...\n");
        plat_key_wait();
        // Goes back without mouse_setup, since nothing was read.
        restore_screen();
        return;
    }
    read_again();
    // The pause ends early when the window is to close.
    for (int i = 0; i < PAUSE_PASSES && !plat_close_requested(); i++)
        wait_retrace();
    back_to_graphics();
}

bool text_editor_missing()
{
    // An empty result from dos_find_program means the editor cannot be found.
    return settings.TEXT_EDIT == "none" || dos_find_program(settings.TEXT_EDIT).empty();
}

void edit_config_file()
{
    save_screen();
    const std::string path = config_file_name();
    if (!file_exists(path.c_str())) {
        status_show("Configuration file QMANAGER.CFG not found! ");
    } else if (text_editor_missing()) {
        status_show("Defined text editor not found! Edit options manually! ");
    } else {
        plat_set_mode(0x03);
        // The pointer is restored before the editor runs; afterwards the file is read again and
        // back_to_graphics applies the mouse speeds in force.
        mouse_restore();
        dos_run_program(settings.TEXT_EDIT, {path});
        read_again();
        back_to_graphics();
    }
    // Runs after every branch, so it overrides whatever win_long_names the file has just set.
    if (lfn_available() != 0)
        settings.win_long_names = 0;
    wait_release();
    draw_options_button_normal();
}

void press_menu_button(int code)
{
    const Gadget& g = MENU_GADGETS[code - 1];
    hide_pointer();
    put_sprite(box_at(223, 72), g.x, g.y, 69, 25);
    wait_release();
    // Restoring the whole menu area takes the menu off the screen before the button's action runs.
    put_menu_area_back();
}

// Runs the button's screen; true when the configuration is to be read again.
bool run_menu_button(int code)
{
    switch (code) {
    case PRESETS: {
        const int r = preset_screen();
        if (r == 2)
            status_show("Can't open QMANAGER.CFG file!?");
        else if (r == 3)
            status_show("Can't write QMANAGER.CFG file!");
        // The preset screen writes its own presets, so no reload follows.
        return false;
    }
    case SETTINGS_EDITOR: {
        const int r = settings_editor();
        if (r == 2)
            status_show("Can't open QMANAGER.CFG file!?");
        else if (r == 3)
            status_show("Can't write to QMANAGER.CFG file!");
        // Only a successful save in the settings editor makes the caller read the file again.
        return r == 1;
    }
    default: return false;
    }
}

} // namespace

void options_menu()
{
    hide_pointer();
    // Shows the options button pressed while the menu is open.
    put_sprite(main_at(7, 96), 0, 441, 127, 18);
    // Saves the picture under the menu before drawing it; put_menu_area_back depends on this.
    get_block(work_buffer, MENU_X, MENU_Y, MENU_W, MENU_H);
    put_block(box_at(184, 166), MENU_X, MENU_Y, MENU_W, MENU_H, SCREEN_W);

    for (;;) {
        if (plat_close_requested()) {
            put_menu_area_back();
            break;
        }
        if (bios_key_peek() != 0 && (bios_key_read() & 0xFF) == 27) {
            put_menu_area_back();
            // Escape closes the menu and still reads the configuration again.
            reload_config();
            return;
        }
        pointer_pass();
        const int code = hit_test(MENU_GADGETS, mouse_x, mouse_y);
        const bool left = (mouse_buttons & 1) != 0;
        if (left && code >= PRESETS && code <= EDIT_FILE) {
            press_menu_button(code);
            if (code == EDIT_FILE) {
                edit_config_file();
                return;
            }
            if (run_menu_button(code)) {
                reload_config();
                return;
            }
            // Any finished action closes the menu.
            break;
        }
        // The right button anywhere closes the menu like Close.
        if ((left && code == CLOSE) || (mouse_buttons & 2)) {
            press_menu_button(CLOSE);
            break;
        }
    }
    draw_options_button_normal();
}
