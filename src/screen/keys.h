// The key words the program acts on. A key word is the BIOS word of a key:
// its scan code in the high byte, the character it types in the low byte
// (0 for the function keys, 0xE0 for the grey cursor block, whose keypad
// twins carry 0 and do nothing).
#pragma once

#include <cstdint>

constexpr uint16_t KEY_F4 = 0x3E00;
constexpr uint16_t KEY_F5 = 0x3F00;
constexpr uint16_t KEY_F6 = 0x4000;
constexpr uint16_t KEY_F7 = 0x4100;
constexpr uint16_t KEY_F8 = 0x4200;
constexpr uint16_t KEY_SHIFT_F5 = 0x5800;
constexpr uint16_t KEY_SHIFT_F7 = 0x5A00;
constexpr uint16_t KEY_SHIFT_F8 = 0x5B00;

constexpr uint16_t KEY_ESC = 0x011B;
constexpr uint16_t KEY_ENTER = 0x1C0D;
constexpr uint16_t KEY_TAB = 0x0F09;
constexpr uint16_t KEY_BACKSPACE = 0x0E08;

constexpr uint16_t KEY_GREY_UP = 0x48E0;
constexpr uint16_t KEY_GREY_DOWN = 0x50E0;
constexpr uint16_t KEY_GREY_LEFT = 0x4BE0;
constexpr uint16_t KEY_GREY_RIGHT = 0x4DE0;
constexpr uint16_t KEY_GREY_HOME = 0x47E0;
constexpr uint16_t KEY_GREY_END = 0x4FE0;
constexpr uint16_t KEY_GREY_PAGE_UP = 0x49E0;
constexpr uint16_t KEY_GREY_PAGE_DOWN = 0x51E0;
constexpr uint16_t KEY_GREY_INSERT = 0x52E0;
constexpr uint16_t KEY_GREY_DELETE = 0x53E0;

// The scan codes of the letter keys a..z on the PC keyboard. They follow the
// rows of the keyboard, not the alphabet, so the 26 words of the unshifted
// letters are no range of numbers.
constexpr uint8_t LETTER_SCAN[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The word of the unshifted letter key ('a'..'z').
constexpr uint16_t letter_key(char letter)
{
    return static_cast<uint16_t>(LETTER_SCAN[letter - 'a'] << 8 | static_cast<uint8_t>(letter));
}

// The letter ('a'..'z') of an unshifted letter key's word; 0 for every other
// word (capitals, digits, a letter typed without its key).
constexpr char key_letter(uint16_t word)
{
    const int ch = word & 0xFF;
    if (ch < 'a' || ch > 'z')
        return 0;
    return (word >> 8) == LETTER_SCAN[ch - 'a'] ? static_cast<char>(ch) : 0;
}
