// The polling main loop, its key table and gadget dispatch, and the three
// small boxes it owns (about, key help, free memory).
#pragma once

#include <cstdint>

#include "screen/input.h"
#include "screen/modal.h"


extern const Gadget main_gadgets[];

void main_loop();
// One pass of the loop; false when the loop is to end after it.
bool main_loop_pass();
void dispatch_key(uint16_t word);
void redraw_everything();
// The main picture with the start-up fills of the info and panel areas.
void draw_main_screen();
void about_box();
void key_help();
void show_free_memory();
void draw_ready_line();

// The directory and drive steps of the loop (the DOS personality does the work).
void sync_with_active_panel(bool enter_floppies);
