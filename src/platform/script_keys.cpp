/*
 * Turns typed characters and the headless script's key names into 16-bit key words, with the scan
 * code in the high byte and the character in the low byte. key_word_by_name tries the forms in a
 * fixed order: hex, "char C", a single lowercase letter, function keys with an optional "shift-",
 * then the fixed name table. Letters and "char" go through key_word_for_char, which finds the
 * character's position in the rows of a US keyboard.
 */
#include "platform/script_keys.h"

#include <cstdlib>
#include <cstring>

namespace {

// The plain and shifted strings line up, so a character's index in either one added to first_scan
// gives its scan code.
struct CharRow {
    uint8_t first_scan;
    const char* plain;
    const char* shifted;
};

// The rows of a US keyboard: consecutive scan codes from first_scan.
const CharRow char_rows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

struct NamedKey {
    const char* name;
    uint16_t word;
};

const NamedKey named_keys[] = {
    {"esc", 0x011B},   {"enter", 0x1C0D}, {"tab", 0x0F09},  {"backspace", 0x0E08},
    {"space", 0x3920}, {"up", 0x48E0},    {"down", 0x50E0}, {"left", 0x4BE0},
    {"right", 0x4DE0}, {"home", 0x47E0},  {"end", 0x4FE0},  {"pgup", 0x49E0},
    {"pgdn", 0x51E0},  {"del", 0x53E0},   {"ins", 0x52E0},
};

uint16_t function_key(int n, bool shifted)
{
    // F1 to F10 use one consecutive run and F11 to F12 another. Unshifted F1 gives 0x3B00,
    // shift-F3 gives 0x5600, and F12 gives 0x8600; the low byte is always zero.
    if (n <= 10)
        return uint16_t(((shifted ? 0x54 : 0x3B) + n - 1) << 8);
    return uint16_t(((shifted ? 0x87 : 0x85) + n - 11) << 8);
}

} // namespace

uint16_t key_word_for_char(uint8_t c)
{
    if (c == ' ')
        return 0x3920;
    if (c == '\n' || c == '\r')
        return 0x1C0D;
    if (c == '\t')
        return 0x0F09;
    for (const CharRow& row : char_rows) {
        const char* p = std::strchr(row.plain, c);
        // strchr also matches the string's terminator, so the c check keeps a zero byte from
        // matching. For 'w', at index 1 of row 0x10, the result is 0x1177.
        if (c && p)
            return uint16_t((row.first_scan + (p - row.plain)) << 8 | c);
        p = std::strchr(row.shifted, c);
        if (c && p)
            return uint16_t((row.first_scan + (p - row.shifted)) << 8 | c);
    }
    return c;   // no key of its own: the character alone, as an Alt+digits entry gives
}

bool key_word_by_name(const std::string& name, uint16_t& word)
{
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        char* end = nullptr;
        unsigned long v = std::strtoul(name.c_str() + 2, &end, 16);
        // Trailing characters and values above 0xFFFF are rejected.
        if (*end != 0 || v > 0xFFFF)
            return false;
        word = uint16_t(v);
        return true;
    }
    // Exactly one byte must follow "char ", so "char  " maps a space.
    if (name.rfind("char ", 0) == 0 && name.size() == 6) {
        word = key_word_for_char(static_cast<uint8_t>(name[5]));
        return true;
    }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        word = key_word_for_char(static_cast<uint8_t>(name[0]));
        return true;
    }
    bool shifted = name.rfind("shift-", 0) == 0;
    std::string f = shifted ? name.substr(6) : name;
    if (f.size() >= 2 && f[0] == 'f') {
        int n = std::atoi(f.c_str() + 1);
        // The round trip through to_string rejects forms such as "f01" or "f1x".
        if (n >= 1 && n <= 12 && f == "f" + std::to_string(n)) {
            word = function_key(n, shifted);
            return true;
        }
        return false;
    }
    // The full name is compared here, so "shift-" combined with a named key is unknown.
    for (const NamedKey& k : named_keys) {
        if (name == k.name) {
            word = k.word;
            return true;
        }
    }
    return false;
}
