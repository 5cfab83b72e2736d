/*
 * Keeps the main loop's shared counters and gives modal boxes their small steps: wait_release
 * repeats a pointer pass (read the mouse, wait for the retrace, draw the pointer) until no button
 * is held.
 */
#include "screen/modal.h"

#include "platform/platform.h"
#include "screen/input.h"
#include "screen/layout.h"
#include "screen/picture.h"
#include "screen/screen.h"

std::string program_dir;

int32_t status_timer = 0;
int32_t idle_passes = 0;
int32_t double_click_timer = 0;
int32_t quit_requested = 0;
int32_t other_dir_tried = 0;
int32_t blanker_test = 0;

void pointer_pass()
{
    read_mouse(mouse_x, mouse_y, mouse_buttons);
    wait_retrace();
    draw_pointer();
}

void wait_release()
{
    read_mouse(mouse_x, mouse_y, mouse_buttons);
    while (mouse_buttons != 0 && !plat_close_requested())
        pointer_pass();
}

void press_grid_button(int x, int y, int width)
{
    hide_pointer();
    using main_pic::GRID_OVERLAY_127, main_pic::GRID_OVERLAY_128;
    // Any width other than the 128 overlay's falls back to the 127 overlay.
    const Rect& overlay = width == GRID_OVERLAY_128.w ? GRID_OVERLAY_128 : GRID_OVERLAY_127;
    put_sprite(main_at(overlay.x, overlay.y), x, y, width, overlay.h);  // the button's own width
}
