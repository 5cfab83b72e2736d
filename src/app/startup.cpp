/*
 * Brings the program up, runs the main loop and takes it down again. program_main starts the
 * platform, then start_up goes through the drives, configuration, buffers, the two data pictures
 * and the mouse and video checks before it draws the first screen. Each failed check prints its
 * message through fatal_error and gives exit status 1. shut_down runs only after a normal loop
 * end, while release_buffers and plat_shutdown run on every path once plat_init has succeeded.
 * fatal_shown records that a message was printed, so a windowed run waits for a key before it
 * closes.
 */
#include "app/startup.h"

#include <new>
#include <string>

#include "app/boot.h"
#include "app/dirs.h"
#include "app/main_loop.h"
#include "config/settings.h"
#include "launch/open.h"
#include "panels/commands.h"
#include "panels/panel.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/layout.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"


// Static storage starts zero-filled, so the start screen is drawn under this palette and appears
// at once when the real Palette is set.
static uint8_t black_palette[768];

static void print(const char* text)
{
    plat_console_write(text);
}

static bool fatal_shown = false;

// Marks that a message was printed even for a code with no text, switches the mode before
// printing, and selects panel 1's drive again when its path starts with a letter and not the blank
// of a panel without a folder.
void fatal_error(int code)
{
    fatal_shown = true;
    plat_set_mode(0x03);
    if (!panels[1].path.empty() && panels[1].path[0] != ' ')
        select_drive(panels[1].path[0]);
    switch (code) {
    case 2:
        print("Required data file not found!\n");
        print("All data files (.DAT) should be in the same directory with EXE.\n");
        break;
    case 3:
        print("Can't allocate enough memory! About 2.5Mb required.\n");
        print("And also some conventional memory too: maybe about 400kb.\n");
        break;
    case 4:
        print("VESA v1.2 compatible SVGA card required. (Min. 512KB video memory) \n");
        print("If you have some older VGA card you may have VESA drivers in disk?\n");
        print("If so, run them and try again...\n");
        print("Win NT: run Quenzor Manager in full screen MS-Dos shell!\n");
        break;
    case 5:
        print("Mouse required! If your mouse is connected, run it's mouse drivers.\n");
        break;
    case 6:
        print("VESA mode 640x480 with 256 colors not supported.\n");
        break;
    default:
        break;
    }
}

// Step 4: the configuration, or the defaults when the user agrees.
static bool read_configuration()
{
    if (boot_read_config() == 0)
        return true;
    print("\nCan't open QMANAGER.CFG file!!!\n");
    print("Configuration file must be in same directory with exe.\n");
    print("We can try to continue anyway...\n");
    print("Use defaults (Y/N)?\n");
    // Only the low byte, the character part of the key word, is compared. Any answer but y or Y
    // ends start-up with status 1 and no fatal message, so no key wait follows.
    int key = plat_key_wait() & 0xFF;
    if (key != 'y' && key != 'Y')
        return false;
    boot_install_defaults();
    return true;
}

// Step 8: every large buffer, once.
static bool allocate_buffers()
{
    // The nothrow forms give null instead of throwing, so a failure here is reported as code 3.
    // text_strip is also zero-filled by its ().
    BoxPicture = new (std::nothrow) uint8_t[SCREEN_BYTES];
    MainPicture = new (std::nothrow) uint8_t[SCREEN_BYTES];
    work_buffer = new (std::nothrow) uint8_t[WORK_BUFFER_BYTES];
    text_strip = new (std::nothrow) uint8_t[SCREEN_W * 48]();
    if (!BoxPicture || !MainPicture || !work_buffer || !text_strip)
        return false;
    // The listings can still throw bad_alloc; program_main catches it and shows the same memory
    // message.
    return allocate_listings(settings.max_dir_size);
}

// Step 15.
static void draw_start_screen()
{
    vesa_set_mode(0x101);
    set_palette(black_palette);
    draw_main_screen();
    set_palette(Palette);
    // The presets are applied only after the real palette makes the picture visible.
    boot_apply_presets();
    pointer_hidden = 1;
}

static void draw_welcome_line()
{
    if (settings.win_long_names == 1)
        draw_text(STATUS_TEXT_X, STATUS_TEXT_Y, "Welcome to Quenzor Manager v1.3!                       Run mode: Win95",
                  INK, PAPER);
    else
        draw_text(STATUS_TEXT_X, STATUS_TEXT_Y, "Welcome to Quenzor Manager v1.3!                      Run mode: MS-Dos",
                  INK, PAPER);
}

// Returns 0 to enter the main loop, otherwise the exit status.
static int start_up()
{
    // Both panels start on the start directory, and its first character is taken as the drive
    // letter, so the paths must be set before the current drive is chosen.
    boot_settings_dir();
    boot_drive_map();
    panels[1].path = panels[2].path = start_directory();
    boot_start_folder(panels[1].path);
    boot_set_current_drive(panels[1].path[0]);
    program_dir = plat_program_dir();

    if (!read_configuration())
        return 1;
    // This runs after the configuration is read, so a missing long-name service overrides the
    // file's setting.
    if (boot_lfn_missing())
        settings.win_long_names = 0;
    print(settings.win_long_names == 1 ? "Long filenames supported.\n"
                                       : "No support for long filenames.\n");
    print("Initializing...\n");
    boot_drive_table();

    // The buffers come before the pictures because load_picture fills them. Each check returns
    // status 1 after printing its message.
    if (!allocate_buffers())
        return fatal_error(3), 1;
    if (load_picture(MainPicture, Palette, program_dir + "qmdata1.dat", PICTURE_640) != 0)
        return fatal_error(2), 1;
    if (load_picture(BoxPicture, Palette, program_dir + "qmdata2.dat", PICTURE_640) != 0)
        return fatal_error(2), 1;
    if (!mouse_present())
        return fatal_error(5), 1;
    // The driver's own settings are saved before setup so that shut_down's mouse_restore can put
    // them back.
    mouse_save_driver_settings();
    mouse_setup(settings.xspeed, settings.yspeed);
    if (vesa_memory_kb() < 512)
        return fatal_error(4), 1;
    if (vesa_mode_info() != 0)
        return fatal_error(6), 1;

    draw_start_screen();
    load_panel(1);
    load_panel(2);
    activate_panel(1);
    draw_welcome_line();
    status_timer = 0;
    idle_passes = 0;
    return 0;
}

static void shut_down()
{
    // Shows the close box pressed and keeps drawing the pointer while the left button (bit 0) is
    // held, unless a window close is requested. It then restores the mouse, sets the mode and
    // prints the goodbye.
    hide_pointer();
    using main_pic::CLOSE_BOX, main_pic::CLOSE_PRESSED;
    put_piece(MainPicture, CLOSE_PRESSED, CLOSE_BOX.x, CLOSE_BOX.y);
    read_mouse(mouse_x, mouse_y, mouse_buttons);
    while ((mouse_buttons & 1) && !plat_close_requested()) {
        read_mouse(mouse_x, mouse_y, mouse_buttons);
        wait_retrace();
        draw_pointer();
    }
    mouse_restore();
    plat_set_mode(0x03);
    print("Thank You for using Quenzor Manager.\n");
}

static void release_buffers()
{
    delete[] BoxPicture;
    delete[] MainPicture;
    delete[] work_buffer;
    delete[] text_strip;
    // delete[] on null does nothing, so after the reset this is harmless after a partial
    // allocation or a second call.
    BoxPicture = MainPicture = work_buffer = text_strip = nullptr;
}

int program_main()
{
    screen_connect_platform();
    open_entry_action = open_panel_entry;
    // A failed plat_init returns 1 without any message and without touching the buffers.
    if (plat_init() != 0) {
        plat_shutdown();
        return 1;
    }
    int status = 1;
    try {
        status = start_up();
        if (status == 0) {
            main_loop();
            shut_down();
        }
    } catch (const std::bad_alloc&) {
        // Whatever asked for the memory, the program ends with its memory message.
        fatal_error(3);
        status = 1;
    }
    // The key wait only follows an error message that was actually printed. A refused
    // configuration, for example, returns 1 without one.
    if (status != 0 && fatal_shown && !plat_options.headless) {
        // A window would vanish with the message; it stays until a key or close.
        plat_key_wait();
    }
    release_buffers();
    plat_shutdown();
    return status;
}
