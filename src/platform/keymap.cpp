// Host keys to BIOS key words: the scan code of each key position and the
// words of the keys that type nothing, as an AT keyboard BIOS reports them.
#include "platform/keymap.h"

#include <SDL2/SDL_scancode.h>

// The window library numbers its scancodes by USB usage, as the table does.
static_assert(keypos::A == int(SDL_SCANCODE_A) && keypos::Z == int(SDL_SCANCODE_Z));
static_assert(keypos::N0 == int(SDL_SCANCODE_0) && keypos::F12 == int(SDL_SCANCODE_F12));
static_assert(keypos::UP == int(SDL_SCANCODE_UP) && keypos::KP_PERIOD == int(SDL_SCANCODE_KP_PERIOD));
static_assert(keypos::NONUSBACKSLASH == int(SDL_SCANCODE_NONUSBACKSLASH));
static_assert(keypos::RALT == int(SDL_SCANCODE_RALT));

namespace {

// Scan codes of the letters A..Z in alphabetical order.
constexpr uint8_t LETTER_SCAN[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

struct PosScan {
    int pos;
    uint8_t scan;
};

// Every other position that has a scan code. The keypad's '/' carries 0xE0
// where a scan code would be, as the BIOS reports it.
constexpr PosScan OTHER_SCAN[] = {
    {keypos::RETURN, 0x1C}, {keypos::ESCAPE, 0x01}, {keypos::BACKSPACE, 0x0E},
    {keypos::TAB, 0x0F}, {keypos::SPACE, 0x39}, {keypos::MINUS, 0x0C},
    {keypos::EQUALS, 0x0D}, {keypos::LEFTBRACKET, 0x1A}, {keypos::RIGHTBRACKET, 0x1B},
    {keypos::BACKSLASH, 0x2B}, {keypos::NONUSHASH, 0x2B}, {keypos::SEMICOLON, 0x27},
    {keypos::APOSTROPHE, 0x28}, {keypos::GRAVE, 0x29}, {keypos::COMMA, 0x33},
    {keypos::PERIOD, 0x34}, {keypos::SLASH, 0x35}, {keypos::CAPSLOCK, 0x3A},
    {keypos::F11, 0x85}, {keypos::F12, 0x86},
    {keypos::INSERT, 0x52}, {keypos::HOME, 0x47}, {keypos::PAGEUP, 0x49},
    {keypos::DELETE, 0x53}, {keypos::END, 0x4F}, {keypos::PAGEDOWN, 0x51},
    {keypos::RIGHT, 0x4D}, {keypos::LEFT, 0x4B}, {keypos::DOWN, 0x50}, {keypos::UP, 0x48},
    {keypos::NUMLOCK, 0x45}, {keypos::KP_DIVIDE, 0xE0}, {keypos::KP_MULTIPLY, 0x37},
    {keypos::KP_MINUS, 0x4A}, {keypos::KP_PLUS, 0x4E}, {keypos::KP_ENTER, 0xE0},
    {keypos::KP_0, 0x52}, {keypos::KP_PERIOD, 0x53}, {keypos::NONUSBACKSLASH, 0x56},
    {keypos::LCTRL, 0x1D}, {keypos::RCTRL, 0x1D}, {keypos::LSHIFT, 0x2A},
    {keypos::RSHIFT, 0x36}, {keypos::LALT, 0x38}, {keypos::RALT, 0x38},
};

// Keypad 1..9 in position order (1 is End, 9 is PgUp).
constexpr uint8_t KEYPAD_SCAN[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

bool is_modifier(int pos) { return pos >= keypos::LCTRL && pos <= keypos::RALT; }

bool is_keypad_digit(int pos)
{
    return (pos >= keypos::KP_1 && pos <= keypos::KP_0) || pos == keypos::KP_PERIOD;
}

bool is_grey_cursor(int pos) { return pos >= keypos::INSERT && pos <= keypos::UP; }

// Function keys: the scan code for the plain, Shift, Ctrl and Alt variants.
uint16_t function_key_word(int pos, int mods)
{
    int scan;
    if (pos == keypos::F11 || pos == keypos::F12) {
        int k = pos - keypos::F11;              // 0 or 1
        scan = (mods & KM_ALT)     ? 0x8B + k
               : (mods & KM_CTRL)  ? 0x89 + k
               : (mods & KM_SHIFT) ? 0x87 + k
                                   : 0x85 + k;
    } else {
        int k = pos - keypos::F1;               // 0..9
        scan = (mods & KM_ALT)     ? 0x68 + k
               : (mods & KM_CTRL)  ? 0x5E + k
               : (mods & KM_SHIFT) ? 0x54 + k
                                   : 0x3B + k;
    }
    return static_cast<uint16_t>(scan << 8);
}

// Grey Insert/Home/PgUp/Delete/End/PgDn and arrows: 0xE0 in the low byte;
// with Ctrl their own codes, with Alt the scan code moved up by 0x50.
uint16_t grey_cursor_word(int pos, int mods)
{
    int scan = keymap_scan(pos);
    if (mods & KM_ALT)
        return static_cast<uint16_t>((scan + 0x50) << 8);
    if (mods & KM_CTRL) {
        switch (scan) {
        case 0x52: scan = 0x92; break;   // Ins
        case 0x53: scan = 0x93; break;   // Del
        case 0x47: scan = 0x77; break;   // Home
        case 0x4F: scan = 0x75; break;   // End
        case 0x49: scan = 0x84; break;   // PgUp
        case 0x51: scan = 0x76; break;   // PgDn
        case 0x48: scan = 0x8D; break;   // Up
        case 0x50: scan = 0x91; break;   // Down
        case 0x4B: scan = 0x73; break;   // Left
        case 0x4D: scan = 0x74; break;   // Right
        }
    }
    return static_cast<uint16_t>(scan << 8 | 0xE0);
}

// Keys that type nothing in any state, or only control characters.
uint16_t plain_special_word(int pos, int mods)
{
    bool alt = mods & KM_ALT, ctrl = mods & KM_CTRL, shift = mods & KM_SHIFT;
    switch (pos) {
    case keypos::ESCAPE: return alt ? 0x0100 : 0x011B;
    case keypos::RETURN: return alt ? 0x1C00 : ctrl ? 0x1C0A : 0x1C0D;
    case keypos::KP_ENTER: return alt ? 0xA600 : ctrl ? 0xE00A : 0xE00D;
    case keypos::TAB: return alt ? 0xA500 : ctrl ? 0x9400 : shift ? 0x0F00 : 0x0F09;
    case keypos::BACKSPACE: return alt ? 0x0E00 : ctrl ? 0x0E7F : 0x0E08;
    }
    return 0;
}

// Ctrl or Alt with a key that would otherwise type: the BIOS gives the
// letter's control code with Ctrl and the bare scan code with Alt.
uint16_t combination_word(int pos, char letter, int mods)
{
    int scan = keymap_scan(pos);
    if (scan == 0)
        return 0;
    if (mods & KM_ALT) {
        if (pos >= keypos::N1 && pos <= keypos::N0)
            return static_cast<uint16_t>((0x78 + pos - keypos::N1) << 8);
        if (pos == keypos::MINUS)
            return 0x8200;
        if (pos == keypos::EQUALS)
            return 0x8300;
        return static_cast<uint16_t>(scan << 8);
    }
    if (letter >= 'a' && letter <= 'z')
        return static_cast<uint16_t>(scan << 8 | (letter & 0x1F));
    if (pos == keypos::SPACE)
        return 0x3920;
    return 0;
}

}  // namespace

int keymap_scan(int pos)
{
    if (pos >= keypos::A && pos <= keypos::Z)
        return LETTER_SCAN[pos - keypos::A];
    if (pos >= keypos::N1 && pos <= keypos::N0)
        return 0x02 + (pos - keypos::N1);
    if (pos >= keypos::F1 && pos <= keypos::F10)
        return 0x3B + (pos - keypos::F1);
    if (pos >= keypos::KP_1 && pos <= keypos::KP_9)
        return KEYPAD_SCAN[pos - keypos::KP_1];
    for (const PosScan& p : OTHER_SCAN)
        if (p.pos == pos)
            return p.scan;
    return 0;
}

KeyPress keymap_press(int pos, char letter, int mods)
{
    KeyPress k;
    if ((pos >= keypos::F1 && pos <= keypos::F10) || pos == keypos::F11 || pos == keypos::F12) {
        k.word = function_key_word(pos, mods);
        return k;
    }
    if (is_grey_cursor(pos)) {
        k.word = grey_cursor_word(pos, mods);
        return k;
    }
    if (uint16_t w = plain_special_word(pos, mods)) {
        k.word = w;
        return k;
    }
    if (is_keypad_digit(pos) && !(mods & KM_NUM)) {
        // The keypad's cursor keys (Num Lock off) carry 0 in the low byte.
        if (!(mods & KM_ALT))
            k.word = static_cast<uint16_t>(keymap_scan(pos) << 8);
        return k;
    }
    if (is_modifier(pos) || pos == keypos::CAPSLOCK || pos == keypos::NUMLOCK)
        return k;
    if (mods & (KM_CTRL | KM_ALT)) {
        k.word = combination_word(pos, letter, mods);
        return k;
    }
    k.wants_text = true;
    k.scan = keymap_scan(pos);
    return k;
}

// A letter carries the scan code of its key on the PC keyboard, whatever the
// layout puts it on, so the letter keys act by what they type.
uint16_t keymap_typed_word(int scan, uint8_t ch)
{
    static constexpr uint8_t LETTER_SCAN[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (scan != 0 && ch >= 'a' && ch <= 'z')
        scan = LETTER_SCAN[ch - 'a'];
    else if (scan != 0 && ch >= 'A' && ch <= 'Z')
        scan = LETTER_SCAN[ch - 'A'];
    return static_cast<uint16_t>((scan & 0xFF) << 8 | ch);
}

namespace {

// Unicode of code page 437 bytes 0x80..0xFF.
constexpr char16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Decodes one UTF-8 character at s[i]; advances i. -1 when malformed.
long next_code_point(std::string_view s, size_t& i)
{
    unsigned char b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80)
        return b;
    int extra;
    long c;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    } else {
        return -1;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return -1;
        c = c << 6 | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    static constexpr long MIN_FOR_LENGTH[4] = {0, 0x80, 0x800, 0x10000};
    if (c < MIN_FOR_LENGTH[extra] || c > 0x10FFFF)
        return -1;
    return c;
}

}  // namespace

int keymap_cp437(char32_t c)
{
    if (c >= 32 && c < 127)
        return static_cast<int>(c);
    if (c < 0x80 || c > 0xFFFF)
        return -1;
    for (int i = 0; i < 128; ++i)
        if (CP437_HIGH[i] == c)
            return 0x80 + i;
    return -1;
}

char32_t keymap_unicode(uint8_t c)
{
    if (c >= 32 && c < 127)
        return c;
    return c >= 0x80 ? CP437_HIGH[c - 0x80] : 0;
}

char keymap_letter_of_scan(int scan)
{
    for (int i = 0; i < 26; ++i)
        if (LETTER_SCAN[i] == scan)
            return static_cast<char>('a' + i);
    return 0;
}

std::string keymap_utf8_to_cp437(std::string_view utf8)
{
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        long c = next_code_point(utf8, i);
        if (c < 0)
            continue;
        int b = keymap_cp437(static_cast<char32_t>(c));
        if (b >= 0)
            out.push_back(static_cast<char>(b));
    }
    return out;
}
