// What every polling loop shares: the main loop's counters that commands and
// dialogs touch, the program directory, and the small steps of a modal box
// (one pointer pass, waiting for the buttons to be released, showing a grid
// button pressed).
#pragma once

#include <cstdint>
#include <string>

// Directory of the executable (or --program-dir), ending in '/'.
extern std::string program_dir;

// Passes since the status message was shown; the loop clears it at
// status_delay and draws the ready line 50 passes later.
extern int32_t status_timer;
// Passes without input; the blanker starts at blank_time * 60.
extern int32_t idle_passes;
// One more pass on a counter, which stays at its largest value.
inline void count_pass(int32_t& counter)
{
    if (counter < INT32_MAX)
        counter++;
}
// Passes left in which a second click on the same row is a double click.
extern int32_t double_click_timer;
// Set by a command that ends the program (the close box, closing the window).
extern int32_t quit_requested;
// Set once the loop tried to enter the other panel's directory.
extern int32_t other_dir_tried;
// 1 when the blanker is to run in its counting mode (Shift-F8).
extern int32_t blanker_test;

// One pass of a modal loop: read the mouse, wait for the retrace, draw the pointer.
void pointer_pass();
// Passes until no mouse button is held (or the window closes).
void wait_release();
// The pressed look of a button of the command grid at (x, y); the grid has
// 127 and 128 pixel wide buttons, and their looks differ.
void press_grid_button(int x, int y, int width = 127);
