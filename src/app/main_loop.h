// The polling main loop, its key table and gadget dispatch, and the three
// small boxes it owns (about, key help, free memory).
#pragma once

#include <cstdint>

#include "screen/input.h"

extern int32_t status_timer;
extern int32_t idle_passes;
extern int32_t double_click_timer;
extern int32_t quit_requested;
extern int32_t other_dir_tried;
extern int32_t blanker_test;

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
void wait_buttons_released();

// The directory and drive steps of the loop (the DOS personality does the work).
void sync_with_active_panel(bool enter_floppies);
