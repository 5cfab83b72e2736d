// The screen blanker's pieces: the 320x200 picture and its palette, the
// cellular rule that animates it, the 320x200 screen it is shown on, and the
// text written onto that screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int BLANKER_W = 320;
constexpr int BLANKER_H = 200;
constexpr int BLANKER_PIXELS = BLANKER_W * BLANKER_H;
constexpr int BLANKER_PALETTE_BYTES = 768;
// The area the rule visits; the rest is a still frame around it.
constexpr int BLANKER_TOP = 10, BLANKER_BOTTOM = 189;
constexpr int BLANKER_LEFT = 20, BLANKER_RIGHT = 299;
// Frames of the counting mode after the first.
constexpr int BLANKER_FRAME_LIMIT = 200;

// The blanker's own random numbers, 0 to 32767, shared with nothing else.
// A test may give numbers that come first, in order.
struct BlankerRandom {
    uint32_t seed = 1;
    const int* script = nullptr;
    size_t script_len = 0;
    size_t used = 0;
    int next()
    {
        if (used < script_len)
            return script[used++];
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    }
};

// Values strictly between 22 and 55 are the active ones neighbours count.
inline bool blanker_active(uint8_t v) { return static_cast<uint8_t>(v - 23) < 32; }

// The threshold of a frame, 200 to 210.
inline int blanker_threshold(int r) { return r / 3024 + 200; }
// The limit a random number must pass for a cell at or above the threshold
// to count on; angle is the frame's phase.
int blanker_phase_limit(float angle);

// One cell of the rule at (x, y) of a 320x200 picture, in place: reads the
// cell and its eight neighbours as they are now and updates the cell; a
// reseeded cell also counts on its active neighbours, those of the animated
// area (the still frame around it never changes).
void blanker_cell(uint8_t* picture, int x, int y, int threshold, int limit, BlankerRandom& random);

// One frame over the animated area of a 320x200 picture: the phase steps by
// 0.05, the threshold is drawn, then every cell row by row.
void blanker_frame(uint8_t* picture, float& angle, BlankerRandom& random);

// Reads a 320x200 picture file and its palette (the file's last 768 bytes).
// 0 done, 1 the file cannot be opened.
int load_blanker_picture(uint8_t* picture, uint8_t* palette, const std::string& path);
// Entries 0 to 254 from the palette, entry 255 black.
void set_blanker_palette(const uint8_t* palette);
// 0x13: the 320x200 screen, cleared; 0x03: the text console.
void set_video_mode(int mode);
// The 320x200 screen.
uint8_t* blanker_screen();

// Writes text onto the 320x200 screen at its text cursor (8x12 cells, 40 to
// a row; '\n' starts the next row, the screen scrolls at the bottom), in the
// brightest colour of the palette on black, and echoes it on standard output.
void blanker_print(const char* text, const uint8_t* palette);

// What the last run did: frames computed and shown, and the count the
// counting mode reported.
struct BlankerRunFacts {
    int frames_drawn = 0;
    int frames_reported = 0;
};
extern BlankerRunFacts blanker_last_run;

// Where the run's two buffers come from; a test may make it fail.
extern void* (*blanker_allocate)(size_t bytes);
