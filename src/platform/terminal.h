// The text console as a terminal: the terminal emulator's 80x25 screen kept
// in the platform state's cells (code page 437 codes, text-mode attributes,
// cursor), fed by a program's output and by the program's own console
// lines, and the keys of the BIOS queue turned into what a terminal sends.
// Only files in src/platform/ include this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The terminal type programs are told (TERM).
constexpr const char* TERM_TYPE = "xterm-256color";

// Clears the screen and resets the emulator to its start state.
void term_reset();
// The program's own text (code page 437): '\n' starts a new line; '\r',
// '\b', '\t' and '\a' act; other control codes are dropped.
void term_write_text(std::string_view cp437);
// A program's output, as its terminal receives it.
void term_feed(const char* bytes, size_t n);

// What the keyboard and the emulator's answers send to the program goes to
// fd (non-blocking; -1: nowhere). Bytes that do not fit wait in a buffer of
// bounded size.
void term_set_input_fd(int fd);
// One BIOS key word as the terminal's keyboard sends it.
void term_key(uint16_t word);
// Wheel notches (up > 0) with the pointer at screen pixel (x, y): a mouse
// report of the wheel's buttons when the program asked for mouse reports,
// else three Up or Down keys a notch.
void term_wheel(int notches, int x, int y);
// Writes what waits for the program; true while bytes still wait.
bool term_flush_input();
// The bytes term_key would send for a word with the emulator in its current
// modes (for tests; nothing is sent).
std::string term_key_bytes(uint16_t word);
// The same for wheel notches.
std::string term_wheel_bytes(int notches, int x, int y);

// A text-mode attribute from emulator colours, for tests: ink in the low
// four bits, paper in the high four. fg/bg are indexes 0..255 or -1 for the
// default colour.
uint8_t term_attribute(int fg, int bg, bool bold, bool reverse);
