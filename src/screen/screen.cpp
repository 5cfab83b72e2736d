/*
 * Owns the 640x480 frame and its drawing operations. Each writer clips at the right and bottom
 * edges, copies rows at the SCREEN_W stride and marks what it wrote with plat_mark_frame, so the
 * window refreshes only that part. vesa_set_mode points the platform at the frame, and save_screen
 * and restore_screen pair through work_buffer.
 */
#include "screen/screen.h"

#include <cstring>

#include "screen/input.h"
#include "screen/picture.h"
#include "screen/pcx.h"
#include "pictures/font8x12.h"
#include "platform/platform.h"

uint8_t screen[SCREEN_BYTES];
uint8_t* work_buffer = nullptr;
ModeInfo mode_info;

static int window_position = 123456;

// Every operation that writes the frame marks what it wrote for the window,
// which then looks at that part only.

// Cuts a rectangle at the right and bottom edges; false when nothing is left.
static bool clip(int x, int y, int& w, int& h)
{
    // Negative x or y are not cut, so callers must pass coordinates of zero or more.
    if (x >= SCREEN_W || y >= SCREEN_H)
        return false;
    // x = 600 with w = 100 becomes w = 40.
    if (x + w >= SCREEN_W)
        w = SCREEN_W - x;
    if (y + h >= SCREEN_H)
        h = SCREEN_H - y;
    return w > 0 && h > 0;
}

void fill_rect(int x, int y, int w, int h, int colour)
{
    if (!clip(x, y, w, h))
        return;
    for (int r = 0; r < h; r++)
        std::memset(screen + (y + r) * SCREEN_W + x, colour, w);
    plat_mark_frame(x, y, w, h);
}

int put_block(const uint8_t* source, int x, int y, int w, int h, int stride)
{
    if (!clip(x, y, w, h))
        return 1;
    for (int r = 0; r < h; r++)
        std::memcpy(screen + (y + r) * SCREEN_W + x, source + r * stride, w);
    plat_mark_frame(x, y, w, h);
    return 0;
}

int get_block(uint8_t* destination, int x, int y, int w, int h)
{
    // The destination keeps the requested width as its stride, so a clipped block lands row by row
    // as if unclipped, with the cut columns left unwritten.
    int stride = w;
    if (!clip(x, y, w, h))
        return 1;
    for (int r = 0; r < h; r++)
        std::memcpy(destination + r * stride, screen + (y + r) * SCREEN_W + x, w);
    return 0;
}

int put_sprite(const uint8_t* source, int x, int y, int w, int h)
{
    if (!clip(x, y, w, h))
        return 1;
    for (int r = 0; r < h; r++) {
        // The sprite source is read at the 640 stride, so it must point into a 640-wide picture.
        const uint8_t* s = source + r * SCREEN_W;
        uint8_t* d = screen + (y + r) * SCREEN_W + x;
        for (int c = 0; c < w; c++)
            if (s[c])
                d[c] = s[c];
    }
    plat_mark_frame(x, y, w, h);
    return 0;
}

void vline(int x, int y, int length, int colour)
{
    if (x > SCREEN_W - 1 || y > SCREEN_H - 1)
        return;
    if (y + length > SCREEN_H)
        length = SCREEN_H - y;
    for (int r = 0; r < length; r++)
        screen[(y + r) * SCREEN_W + x] = static_cast<uint8_t>(colour);
    plat_mark_frame(x, y, 1, length);
}

void show_picture(const uint8_t* picture)
{
    std::memcpy(screen, picture, SCREEN_BYTES);
    plat_mark_frame(0, 0, SCREEN_W, SCREEN_H);
}

void save_screen()
{
    hide_pointer();
    get_block(work_buffer, 0, 0, SCREEN_W, SCREEN_H);
}

void restore_screen()
{
    // Setting mode 0x101 rebinds the frame and resets the window position before the palette and
    // the saved pixels come back.
    vesa_set_mode(0x101);
    set_palette(Palette);
    put_block(work_buffer, 0, 0, SCREEN_W, SCREEN_H, SCREEN_W);
}

void wait_retrace()
{
    plat_wait_retrace();
}

int vesa_memory_kb()
{
    return plat_video_memory_kb();
}

int vesa_mode_info()
{
    // Every field is reset to its defaults and only supported is filled; the result is 0 when mode
    // 0x101 is available and -1 otherwise.
    mode_info = ModeInfo{};
    mode_info.supported = plat_mode_supported(0x101) ? 1 : 0;
    return mode_info.supported - 1;
}

void vesa_set_mode(int mode)
{
    plat_set_mode(mode);
    plat_set_frame(screen, SCREEN_W, SCREEN_H);
    set_window(0);
}

// The frame is linear memory here; the position is only remembered.
void set_window(int position)
{
    window_position = position;
}

int dos_version()
{
    return 7;
}

static std::vector<uint8_t> encode_screenshot(const uint8_t* pixels, int width, int height,
                                              const uint8_t* palette)
{
    auto header = pcx_make_header(width, height);
    return pcx_encode(pixels, width, height, header.data(), palette);
}

void screen_connect_platform()
{
    plat_set_console_font(qm_font8x12);
    plat_set_picture_encoder(encode_screenshot);
}
