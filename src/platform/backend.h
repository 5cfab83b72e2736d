// What a front end (the SDL window, the headless frame) supplies to the
// platform layer. platform_common.cpp owns the shared state (frame, palette,
// mode, key queue, console cells) and calls the active backend through this
// table. Only files in src/platform/ include this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "platform/platform.h"

struct Backend {
    const char* name;
    int (*init)();                        // 0 ok
    void (*shutdown)();
    // Show what the mode shows (frame, blanker frame or console), handle host
    // events (keys go to plat_push_key, quit to plat_request_close), then
    // sleep until the next 1/60 s tick. Never busy-waits.
    void (*wait_retrace)();
    MouseReport (*read_mouse)();
    void (*mouse_position)(int x, int y);
    // Blocks until a key is queued or input ends (window closed, script over).
    void (*wait_for_key)();
    bool (*mouse_present)();
    int (*video_memory_kb)();
    bool (*mode_supported)(int mode);
    void (*mode_changed)(int mode);       // a chance to resize or clear
    // Optional: handle host events and show the frame without sleeping, for
    // a command that polls the keyboard between long steps.
    void (*poll)() = nullptr;
    // While an external program runs: handle host events (keys to the
    // queue, close), show what the mode shows and wait until `fd` is
    // readable, a key or a close request comes, or the cursor blinks.
    // `busy`: the program's output is still flowing, so do not sleep.
    // Headless: runs a script pass each time the program has been quiet a
    // while (or has flooded for a while).
    void (*wait_io)(int fd, bool busy) = nullptr;
    // The program has ended: stop watching its fd.
    void (*io_end)() = nullptr;
    // Optional: false while nothing of the frame can be seen.
    bool (*frame_visible)() = nullptr;
    // Optional: the window's title (UTF-8), given only when it changes.
    void (*set_title)(const char* utf8) = nullptr;
};

extern const Backend sdl_backend;
extern const Backend headless_backend;

// A rectangle of the frame, [x0, x1) x [y0, y1); empty when x0 >= x1.
struct FrameRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Shared state the backends read.
struct PlatformState {
    int mode = 0x03;
    const uint8_t* frame = nullptr;       // set by plat_set_frame
    int frame_w = 640, frame_h = 480;
    FrameRect marked;                     // changed since a backend last took the marks
    uint8_t palette[768] = {};            // 8-bit components as given
    bool palette_dirty = true;
    bool close_requested = false;
    // Text console: 80x25 cells of CP437 codes (the text), the glyph
    // numbers they are drawn with (console_glyphs()), their text-mode
    // attributes (ink low nibble, paper high nibble), cursor position and
    // whether the cursor shows.
    uint8_t console[25][80] = {};
    uint16_t console_glyph[25][80] = {};
    uint8_t console_attr[25][80] = {};
    int cur_x = 0, cur_y = 0;
    bool cursor_on = true;
    bool console_dirty = true;
    int xspeed = 50, yspeed = 50;         // sensitivity the "driver" holds
    bool key_sought = false;              // the program looked for a key and found none
    PlatPictureEncoder encode_picture = nullptr;
    // Wheel notches not yet read (up > 0) and the screen pixel the pointer
    // stood on at the last one.
    int wheel = 0;
    int wheel_x = 0, wheel_y = 0;
    std::string title = START_TITLE;      // the window's title
};

extern PlatformState plat;

void plat_push_key(uint16_t word);
// The wheel turned `notches` (up > 0) with the pointer at screen pixel (x, y).
void plat_push_wheel(int notches, int x, int y);
// Takes the notches waiting (0 when none) and where the pointer stood.
int plat_take_wheel(int& x, int& y);
// Takes the next key the user typed; false when none waits (no Esc stands
// in for a closed window here).
bool plat_key_pop(uint16_t& word);
// What was marked changed in the frame since the last call, which clears it.
FrameRect plat_take_frame_marks();
// Whether a key stands in the queue (the window's close adds none here).
bool plat_keys_waiting();
// The working directory, ending in '/' ("" when it cannot be read).
std::string plat_working_dir();
// Tests: replace the headless script by this text (screenshots relative to folder).
void headless_set_script(const std::string& text, const std::string& folder);
// Tests: the titles the headless front end was given since its script was set.
const std::vector<std::string>& headless_titles();
void plat_request_close();
// The active backend (nullptr before plat_init and after plat_shutdown).
const Backend* plat_backend();
