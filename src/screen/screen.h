// The 640x480 frame of colour indices and the drawing operations every
// screen of the program uses. Clipping is at the right and bottom edges only.
#pragma once

#include <cstdint>

#include "screen/layout.h"

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 480;
constexpr int SCREEN_BYTES = SCREEN_W * SCREEN_H;
constexpr int WORK_BUFFER_BYTES = 1030000;

extern uint8_t screen[SCREEN_BYTES];
extern uint8_t* work_buffer;            // allocated at start-up

struct ModeInfo {
    int supported = 0;
    int granularity = 65536;
    int window_size = 65536;
    int win_a_attr = 7, win_b_attr = 0;
    int win_a_segment = 0xA000, win_b_segment = 0;
};
extern ModeInfo mode_info;

// Gives the platform the font of its text console and the encoder of its
// screenshots; called once before plat_init.
void screen_connect_platform();

void fill_rect(int x, int y, int w, int h, int colour);
inline void fill_area(const Rect& r, int colour) { fill_rect(r.x, r.y, r.w, r.h, colour); }
int put_block(const uint8_t* source, int x, int y, int w, int h, int stride);
int get_block(uint8_t* destination, int x, int y, int w, int h);
int put_sprite(const uint8_t* source, int x, int y, int w, int h);
void vline(int x, int y, int length, int colour);
void show_picture(const uint8_t* picture);
void save_screen();
void restore_screen();
void wait_retrace();

int vesa_memory_kb();
int vesa_mode_info();
void vesa_set_mode(int mode);
void set_window(int position);
int dos_version();
