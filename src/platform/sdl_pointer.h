// The mouse as the program sees it, made from host cursor events: motion
// counts (3 per screen pixel) that keep the drawn pointer under the user's
// hand at the window's scale, latched buttons, and a warp to the host
// cursor when the two have come apart. No window library types here.
#pragma once

#include "platform/platform.h"

struct PointerSync {
    // Where the picture stands in the window (window coordinates).
    int scale = 1, off_x = 0, off_y = 0;
    // Host motion not yet a whole screen pixel, in host pixels (0..scale-1),
    // and the whole pixels as counts, for reads that come without the
    // program's pointer position.
    int rem_x = 0, rem_y = 0;
    int counts_x = 0, counts_y = 0;
    bool moved = false;            // host motion since the last read
    int rel_x = 0;                 // its horizontal sum
    // Host cursor in window coordinates.
    int host_x = 0, host_y = 0;
    bool host_known = false;
    bool inside = false;           // the host cursor is over the window
    bool warp_pending = false;     // it has just come in
    // The program's pointer, as it told after the last read.
    int prog_x = 0, prog_y = 0;
    bool prog_fresh = false;
    int still_reads = 0;           // reads in a row without host motion
    int buttons = 0;               // held now
    int pressed = 0;               // pressed since the last read
};

constexpr int COUNTS_PER_PIXEL = 3;

void pointer_layout(PointerSync& p, int scale, int off_x, int off_y);
// A host motion event: relative motion and the new cursor position.
void pointer_motion(PointerSync& p, int xrel, int yrel, int x, int y);
void pointer_enter(PointerSync& p, int x, int y);
void pointer_leave(PointerSync& p);
// bit: 1 left, 2 right, 4 middle.
void pointer_button(PointerSync& p, int bit, bool down);
void pointer_release_all(PointerSync& p);
MouseReport pointer_read(PointerSync& p);
void pointer_program_position(PointerSync& p, int x, int y);
// The host cursor in screen pixels, clamped to the 640x480 screen.
void pointer_host_screen(const PointerSync& p, int& x, int& y);
