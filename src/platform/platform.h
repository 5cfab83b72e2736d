// The machine the program runs on: window or headless frame, palette, clock,
// mouse, keyboard and the text console. Program logic reaches the host only
// through this header (and the DOS personality in dos.h); the backends live
// beside it in src/platform/ and nothing else includes SDL or POSIX headers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

// ---------------------------------------------------------------------------
// Options of the platform (the program itself reads no arguments).

struct PlatformOptions {
    bool headless = false;
    std::string script;                 // headless script file ("" = none)
    std::string program_dir;            // "" = found from the executable (platform/places.h)
    std::string start_folder;           // absolute host folder for the left panel ("" = none)
    std::vector<std::string> drives;    // raw --drive values, "X=DIR[,label=L][,ro][,floppy]"
    int scale = 0;                      // 0 = largest integer factor that fits
    bool fullscreen = false;
    // Headless only: pretend hardware is missing, so the fatal paths can run.
    bool no_mouse = false;
    int video_kb = 4096;                // reported video memory
    bool no_mode_101 = false;
};

extern PlatformOptions plat_options;

// Parses argv; returns 0 to run, 1 when --help was printed, -1 on a bad option
// (message already printed).
int plat_parse_options(int argc, char** argv);
const char* plat_usage();

// What the platform takes from the program above it, given before plat_init:
// the program's 256 glyphs of 8x12 pixels (bit 7 leftmost), which the text
// console draws, centred in its 8x16 cells, for the characters its console
// font lacks (and for all when the font file is missing), and the encoder of the picture format that the headless front end
// writes its screenshots in (pixels and 768 palette bytes to a file's bytes).
using PlatGlyphs = const uint8_t (*)[12];
using PlatPictureEncoder = std::vector<uint8_t> (*)(const uint8_t* pixels, int width,
                                                    int height, const uint8_t* palette);
void plat_set_console_font(PlatGlyphs glyphs);
void plat_set_picture_encoder(PlatPictureEncoder encode);

// Opens the window (or the headless frame) and the text console.
int plat_init();
void plat_shutdown();

// The folder of the pictures and shipped defaults with a trailing '/':
// --program-dir, else beside the executable or in the installed layout
// (platform/places.h).
std::string plat_program_dir();

// ---------------------------------------------------------------------------
// Video. Modes: 0x03 text console, 0x13 320x200 blanker frame, 0x101 640x480.

int plat_video_memory_kb();             // 0 when there is no "VESA BIOS"
bool plat_mode_supported(int mode);
void plat_set_mode(int mode);
int plat_current_mode();

// 768 bytes of 8-bit red, green, blue; the display shows them through a 6-bit DAC.
void plat_set_palette(const uint8_t* rgb);
// The palette in force, 8 bits per component as last given to plat_set_palette.
const uint8_t* plat_palette();

// The frame the next retrace shows: 640x480 in mode 0x101, 320x200 in 0x13.
// The whole frame counts as changed.
void plat_set_frame(const uint8_t* pixels, int width, int height);
// The program changed this rectangle of the frame; the window looks at what
// was marked since its last showing instead of at the whole frame.
void plat_mark_frame(int x, int y, int width, int height);

// False while the window cannot be seen at all (minimised or hidden), so a
// picture that changes every pass need not be computed. Headless: true.
bool plat_frame_visible();

// One pass of the program's clock (1/60 s): shows the frame, handles host
// events, then sleeps until the next tick. Headless: runs the script's lines.
void plat_wait_retrace();

// The window's title. Bytes that are not UTF-8 show as '?'; the front end
// hears of it only when it changes.
void plat_set_title(std::string_view text);
// The title at start, and the name the program goes by in the titles that
// name a folder or a program ("C:\WORK - qmanager").
constexpr const char* START_TITLE = "Quenzor Manager v1.3";
constexpr const char* TITLE_NAME = "qmanager";

// True once the user closed the window (or the script ended / said `close`).
bool plat_close_requested();

// ---------------------------------------------------------------------------
// Mouse. Motion comes as counts (3 per screen pixel at the default feel).

struct MouseReport {
    int dx = 0, dy = 0;    // motion counts since the last report
    int buttons = 0;       // bit 0 left, bit 1 right, bit 2 middle
    bool warp = false;     // the pointer must stand at (x, y), no glide
    int x = 0, y = 0;
    int wheel = 0;         // wheel notches since the last report, up (away from the user) > 0
};

bool plat_mouse_present();
MouseReport plat_read_mouse();
// The program's pointer position after read_mouse, so the window can keep the
// host cursor and the drawn pointer together.
void plat_mouse_position(int x, int y);
void plat_mouse_set_sensitivity(int xspeed, int yspeed);
void plat_mouse_get_sensitivity(int& xspeed, int& yspeed);

// ---------------------------------------------------------------------------
// Keyboard: BIOS key words (scan code high byte, character low byte; grey
// cursor keys have 0xE0 low, function keys 0).

bool plat_key_peek(uint16_t& word);     // a key is waiting: its word, not removed
uint16_t plat_key_take();               // removes and returns the waiting key (0 if none)
// Waits for a key (no busy wait). Returns 0 when input has ended (window
// closed, script finished).
uint16_t plat_key_wait();

// ---------------------------------------------------------------------------
// Text console (mode 03h): the 80x25 screen of the terminal that external
// programs run on; the program's own lines are also echoed on standard
// output. Setting mode 03h clears it.

void plat_console_write(std::string_view text);
void plat_console_clear();
// The 80x25 character screen, for tests (rows joined with '\n').
std::string plat_console_text();

// ---------------------------------------------------------------------------
// Whole host files by host path: 0 on success, -1 on failure.

int plat_read_file(const std::string& path, std::vector<uint8_t>& data);
int plat_write_file(const std::string& path, std::span<const uint8_t> data);

// ---------------------------------------------------------------------------
// Host facts.

uint64_t plat_free_memory();            // bytes the host can still give us
uint64_t plat_ticks_ms();               // monotonic milliseconds
