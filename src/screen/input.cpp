/*
 * Reads the mouse, draws the pointer, hit-tests gadgets and wraps the platform's BIOS key queue.
 * read_mouse scales and optionally smooths the platform's movement, then clamps it to the screen.
 * hide_pointer and draw_pointer share pointer_background and drawn_x/drawn_y, which hold what lies
 * under the pointer last drawn, so the two must pair. read_char splits an extended key into 0 and
 * then its scan code. It keeps that scan code in pending_scan, which key_waiting counts and
 * discard_keys drops.
 */
#include "screen/input.h"

#include "platform/platform.h"
#include "screen/layout.h"
#include "screen/picture.h"
#include "screen/screen.h"

int32_t mouse_x = 0, mouse_y = 0, mouse_buttons = 0;
int32_t mouse_wheel = 0;
int32_t pointer_hidden = 1;
int32_t smooth_mouse = 1;
int32_t pointer_shape = 1;

// last_dx/last_dy keep the last nonzero raw movement; still_passes counts reads without movement
// since then.
static int32_t last_dx = 0, last_dy = 0;
static int32_t still_passes = 0;
// Holds the POINTER_SIZE x POINTER_SIZE (289) pixels under the drawn pointer.
static uint8_t pointer_background[400];
static int32_t drawn_x = 0, drawn_y = 0;
// Stays at 50 unless mouse_save_driver_settings reads the driver's values first.
static int saved_xspeed = 50, saved_yspeed = 50;
static int pending_scan = -1;           // second half of an extended key

int mouse_present()
{
    return plat_mouse_present() ? 1 : 0;
}

void mouse_save_driver_settings()
{
    plat_mouse_get_sensitivity(saved_xspeed, saved_yspeed);
}

void mouse_setup(int xspeed, int yspeed)
{
    plat_mouse_set_sensitivity(xspeed, yspeed);
}

void mouse_restore()
{
    plat_mouse_set_sensitivity(saved_xspeed, saved_yspeed);
}

void read_mouse(int32_t& x, int32_t& y, int32_t& buttons)
{
    MouseReport m = plat_read_mouse();
    // A warp sets the position outright and suppresses the coasting step below.
    if (m.warp) {
        x = m.x;
        y = m.y;
        last_dx = last_dy = 0;
        still_passes = 1;
    }
    // Integer division truncates toward zero, so raw steps of -2..2 move nothing.
    x += m.dx / 3;
    y += m.dy / 3;
    if (smooth_mouse == 1) {
        // The first still read after movement coasts by half the last scaled step. For example,
        // last_dx 12 adds 12/3/2 = 2.
        if (m.dx == 0 && m.dy == 0) {
            if (still_passes == 0) {
                x += (last_dx / 3) / 2;
                y += (last_dy / 3) / 2;
            }
            still_passes++;
        } else {
            last_dx = m.dx;
            last_dy = m.dy;
            still_passes = 0;
        }
    }
    if (y > SCREEN_H - 1)
        y = SCREEN_H - 1;
    if (x > SCREEN_W - 1)
        x = SCREEN_W - 1;
    if (y < 0)
        y = 0;
    if (x < 0)
        x = 0;
    buttons = m.buttons;
    mouse_wheel = m.wheel;
    // The clamped position goes back to the platform so both sides agree.
    plat_mouse_position(x, y);
}

using main_pic::POINTER_SIZE, main_pic::POINTER_STEP, main_pic::POINTER_X0, main_pic::POINTER_Y;

void hide_pointer()
{
    // Restores the background only when the pointer is actually drawn.
    if (pointer_hidden == 0)
        put_block(pointer_background, drawn_x, drawn_y, POINTER_SIZE, POINTER_SIZE, POINTER_SIZE);
    pointer_hidden = 1;
}

void draw_pointer()
{
    // The old spot is restored before grabbing the new background; otherwise the grab would
    // capture the old pointer.
    if (pointer_hidden == 0)
        put_block(pointer_background, drawn_x, drawn_y, POINTER_SIZE, POINTER_SIZE, POINTER_SIZE);
    else
        pointer_hidden = 0;
    get_block(pointer_background, mouse_x, mouse_y, POINTER_SIZE, POINTER_SIZE);
    drawn_x = mouse_x;
    drawn_y = mouse_y;
    if (pointer_shape < 1)
        pointer_shape = 1;
    if (pointer_shape > main_pic::POINTER_SHAPES)
        pointer_shape = main_pic::POINTER_SHAPES;
    // Shapes sit POINTER_STEP apart in the main picture. For example, shape 3 starts at x 339 +
    // 2*18 = 375.
    const uint8_t* shape = main_at(POINTER_X0 + (pointer_shape - 1) * POINTER_STEP, POINTER_Y);
    put_sprite(shape, mouse_x, mouse_y, POINTER_SIZE, POINTER_SIZE);
}

int hit_test(const Gadget* table, int x, int y)
{
    // The table ends at GADGET_END. Edges are inclusive and the first matching rectangle wins.
    for (const Gadget* g = table; g->code != GADGET_END; g++)
        if (g->x <= x && x <= g->x + g->width - 1 && g->y <= y && y <= g->y + g->height - 1)
            return g->code;
    return 0;
}

uint16_t bios_key_peek()
{
    uint16_t w = 0;
    return plat_key_peek(w) ? w : 0;
}

uint16_t bios_key_read()
{
    return plat_key_take();
}

void discard_keys()
{
    uint16_t w;
    // Stops early when a close is requested. The held scan code is dropped too, so no half key
    // survives.
    while (plat_key_peek(w) && !plat_close_requested())
        plat_key_take();
    pending_scan = -1;
}

int key_waiting()
{
    uint16_t w;
    return pending_scan >= 0 || plat_key_peek(w) ? 1 : 0;
}

// Blocks like getch: extended keys (function keys, grey keys) give 0 and then
// their scan code.
int read_char()
{
    if (pending_scan >= 0) {
        int s = pending_scan;
        pending_scan = -1;
        return s;
    }
    uint16_t w = plat_key_wait();
    // Unlike term_key, any word with 0 or 0xE0 in the low byte counts as extended here, even when
    // its scan code is 0.
    if (w == 0)
        return 0x1B;            // input has ended: as Escape
    uint8_t c = w & 0xFF;
    if (c == 0 || c == 0xE0) {
        pending_scan = w >> 8;
        return 0;
    }
    return c;
}
