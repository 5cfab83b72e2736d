// Host cursor events to the program's mouse. A read after host motion
// reports the counts that bring the program's pointer (as it last told it)
// to the screen pixel under the host cursor, so neither rounding nor the
// program's glide can add up to a drift. A read without motion lets the
// glide run once, and from the second such read on puts a pointer that is
// not under the cursor back there with a warp.
#include "platform/sdl_pointer.h"

#include <algorithm>

namespace {

// Floor division, so that a remainder is always 0..d-1.
int floor_div(int a, int d)
{
    int q = a / d;
    return (a % d != 0 && (a < 0) != (d < 0)) ? q - 1 : q;
}

void add_motion(int& rem, int& counts, int rel, int scale)
{
    rem += rel;
    int pixels = floor_div(rem, scale);
    rem -= pixels * scale;
    counts += pixels * COUNTS_PER_PIXEL;
}

void forget_motion(PointerSync& p)
{
    p.counts_x = p.counts_y = 0;
    p.rel_x = 0;
    p.moved = false;
}

MouseReport warp_report(PointerSync& p, int buttons)
{
    MouseReport r;
    r.buttons = buttons;
    r.warp = true;
    pointer_host_screen(p, r.x, r.y);
    forget_motion(p);
    p.warp_pending = false;
    p.still_reads = 0;
    p.prog_fresh = false;
    return r;
}

MouseReport motion_report(PointerSync& p, int buttons)
{
    MouseReport r;
    r.buttons = buttons;
    if (p.prog_fresh && p.host_known) {
        int hx, hy;
        pointer_host_screen(p, hx, hy);
        r.dx = (hx - p.prog_x) * COUNTS_PER_PIXEL;
        r.dy = (hy - p.prog_y) * COUNTS_PER_PIXEL;
    } else {
        r.dx = p.counts_x;
        r.dy = p.counts_y;
    }
    // Motion of less than a pixel still is motion: one count moves nothing
    // but tells the program the mouse has not stopped (no glide yet).
    if (r.dx == 0 && r.dy == 0)
        r.dx = p.rel_x < 0 ? -1 : 1;
    forget_motion(p);
    p.still_reads = 0;
    p.prog_fresh = false;
    return r;
}

}  // namespace

void pointer_layout(PointerSync& p, int scale, int off_x, int off_y)
{
    p.scale = std::max(1, scale);
    p.off_x = off_x;
    p.off_y = off_y;
    if (p.host_known) {
        p.rem_x = p.host_x - off_x - floor_div(p.host_x - off_x, p.scale) * p.scale;
        p.rem_y = p.host_y - off_y - floor_div(p.host_y - off_y, p.scale) * p.scale;
    }
}

void pointer_motion(PointerSync& p, int xrel, int yrel, int x, int y)
{
    add_motion(p.rem_x, p.counts_x, xrel, p.scale);
    add_motion(p.rem_y, p.counts_y, yrel, p.scale);
    p.rel_x += xrel;
    p.moved = true;
    p.host_x = x;
    p.host_y = y;
    p.host_known = true;
}

void pointer_enter(PointerSync& p, int x, int y)
{
    p.inside = true;
    p.warp_pending = true;
    p.host_x = x;
    p.host_y = y;
    p.host_known = true;
    pointer_layout(p, p.scale, p.off_x, p.off_y);
}

void pointer_leave(PointerSync& p) { p.inside = false; }

void pointer_button(PointerSync& p, int bit, bool down)
{
    if (down) {
        p.buttons |= bit;
        p.pressed |= bit;
    } else {
        p.buttons &= ~bit;
    }
}

void pointer_release_all(PointerSync& p) { p.buttons = 0; }

void pointer_host_screen(const PointerSync& p, int& x, int& y)
{
    x = std::clamp(floor_div(p.host_x - p.off_x, p.scale), 0, 639);
    y = std::clamp(floor_div(p.host_y - p.off_y, p.scale), 0, 479);
}

// A press and release between two reads still shows as one pressed read.
MouseReport pointer_read(PointerSync& p)
{
    int buttons = p.buttons | p.pressed;
    p.pressed = 0;
    bool can_warp = p.inside && p.host_known;
    if (p.warp_pending && can_warp)
        return warp_report(p, buttons);
    if (p.moved)
        return motion_report(p, buttons);
    ++p.still_reads;
    if (p.still_reads >= 2 && can_warp && p.prog_fresh) {
        int hx, hy;
        pointer_host_screen(p, hx, hy);
        if (hx != p.prog_x || hy != p.prog_y)
            return warp_report(p, buttons);
    }
    p.prog_fresh = false;
    MouseReport r;
    r.buttons = buttons;
    return r;
}

void pointer_program_position(PointerSync& p, int x, int y)
{
    p.prog_x = x;
    p.prog_y = y;
    p.prog_fresh = true;
}
