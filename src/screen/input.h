// Mouse, pointer, gadgets and keys.
#pragma once

#include <cstdint>

struct Gadget {
    int32_t code, x, y, width, height;
};
constexpr int32_t GADGET_END = 999;

extern int32_t mouse_x, mouse_y, mouse_buttons;
// Wheel notches the last read_mouse reported, up (away from the user) > 0.
// A loop that scrolls nothing lets them go.
extern int32_t mouse_wheel;
extern int32_t pointer_hidden;
extern int32_t smooth_mouse;
// The pointer's look, 1..14 (the configuration's mouse_shape; drawing clamps
// it into that range).
extern int32_t pointer_shape;

int mouse_present();
// The program's mouse sensitivity (the configuration's xspeed and yspeed).
void mouse_setup(int xspeed, int yspeed);
void mouse_save_driver_settings();
void mouse_restore();
void read_mouse(int32_t& x, int32_t& y, int32_t& buttons);
void hide_pointer();
void draw_pointer();
int hit_test(const Gadget* table, int x, int y);

// BIOS keyboard: the waiting key word without removing it, 0 when none.
uint16_t bios_key_peek();
uint16_t bios_key_read();
void discard_keys();

// Console-style character input: extended keys arrive as 0, then the scan code.
int key_waiting();
int read_char();
