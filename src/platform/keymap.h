// Host keys to BIOS key words. A key position is a USB HID usage code (the
// numbering the window library uses for its scancodes); the character a key
// types comes from the user's layout as Unicode and is turned into a code
// page 437 byte. Pure functions, so every key word can be checked in tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Key positions (USB HID keyboard usages) the tables know by name.
namespace keypos {
enum : int {
    A = 4, Z = 29,                  // letters A..Z are 4..29 in alphabetical order
    N1 = 30, N9 = 38, N0 = 39,      // digit row 1..9, 0
    RETURN = 40, ESCAPE = 41, BACKSPACE = 42, TAB = 43, SPACE = 44,
    MINUS = 45, EQUALS = 46, LEFTBRACKET = 47, RIGHTBRACKET = 48, BACKSLASH = 49,
    NONUSHASH = 50, SEMICOLON = 51, APOSTROPHE = 52, GRAVE = 53, COMMA = 54,
    PERIOD = 55, SLASH = 56, CAPSLOCK = 57,
    F1 = 58, F10 = 67, F11 = 68, F12 = 69,
    INSERT = 73, HOME = 74, PAGEUP = 75, DELETE = 76, END = 77, PAGEDOWN = 78,
    RIGHT = 79, LEFT = 80, DOWN = 81, UP = 82,
    NUMLOCK = 83, KP_DIVIDE = 84, KP_MULTIPLY = 85, KP_MINUS = 86, KP_PLUS = 87,
    KP_ENTER = 88, KP_1 = 89, KP_9 = 97, KP_0 = 98, KP_PERIOD = 99,
    NONUSBACKSLASH = 100,
    LCTRL = 224, LSHIFT = 225, LALT = 226, RCTRL = 228, RSHIFT = 229, RALT = 230,
};
}

// Modifier state of a key press. KM_ALT is the Alt key itself, not AltGr
// (AltGr only changes the typed character). KM_NUM: Num Lock is on.
enum : int { KM_SHIFT = 1, KM_CTRL = 2, KM_ALT = 4, KM_NUM = 8 };

// The BIOS scan code of a key position (0 for positions it does not know).
int keymap_scan(int pos);

// What a key press gives by itself. `word` is the finished key word of keys
// that type nothing (function keys, cursor keys, Esc, Enter, Ctrl and Alt
// combinations); when it is 0 and `wants_text` is set, the key's word is
// made from the character it types next, with `scan` in the high byte.
struct KeyPress {
    uint16_t word = 0;
    bool wants_text = false;
    int scan = 0;
};
// `letter` is the lower-case Latin letter the layout puts on the key (0 when
// none); Ctrl+letter gives that letter's control code, as the BIOS does.
KeyPress keymap_press(int pos, char letter, int mods);

// The key word of a typed code page 437 character with the scan code of the
// key that typed it (0 when no key press goes with it).
uint16_t keymap_typed_word(int scan, uint8_t ch);

// The code page 437 byte of a Unicode character, or -1 when the code page
// has no such character (controls below 32 and 127 count as missing).
int keymap_cp437(char32_t c);

// The Unicode character of a code page 437 byte 32..255 (0 for the others).
char32_t keymap_unicode(uint8_t c);

// The lower-case letter whose key has this scan code, 0 when none does.
char keymap_letter_of_scan(int scan);

// UTF-8 text as code page 437 bytes; characters without a byte are dropped,
// as are malformed sequences.
std::string keymap_utf8_to_cp437(std::string_view utf8);
