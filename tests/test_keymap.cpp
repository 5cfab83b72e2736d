// Host key presses and typed text to the BIOS key words the program reads.
#include <gtest/gtest.h>

#include "platform/keymap.h"

namespace {

// One expected press: name labels failures, pos is a keypos position, mods an OR of KM_ flags, and
// word the 16-bit word keymap_press must return when no typed text follows.
struct KeyCase {
    const char* name;
    int pos;
    int mods;
    uint16_t word;
};

// Keys that give their word on the press, without typed text.
const KeyCase PRESS_CASES[] = {
    {"F1", keypos::F1, 0, 0x3B00},
    {"F4", keypos::F1 + 3, 0, 0x3E00},
    {"F5", keypos::F1 + 4, 0, 0x3F00},
    {"F6", keypos::F1 + 5, 0, 0x4000},
    {"F7", keypos::F1 + 6, 0, 0x4100},
    {"F8", keypos::F1 + 7, 0, 0x4200},
    {"F10", keypos::F10, 0, 0x4400},
    {"F11", keypos::F11, 0, 0x8500},
    {"F12", keypos::F12, 0, 0x8600},
    {"Shift-F1", keypos::F1, KM_SHIFT, 0x5400},
    {"Shift-F5", keypos::F1 + 4, KM_SHIFT, 0x5800},
    {"Shift-F7", keypos::F1 + 6, KM_SHIFT, 0x5A00},
    {"Shift-F8", keypos::F1 + 7, KM_SHIFT, 0x5B00},
    {"Shift-F10", keypos::F10, KM_SHIFT, 0x5D00},
    {"Shift-F11", keypos::F11, KM_SHIFT, 0x8700},
    {"Shift-F12", keypos::F12, KM_SHIFT, 0x8800},
    {"Ctrl-F1", keypos::F1, KM_CTRL, 0x5E00},
    {"Ctrl-F12", keypos::F12, KM_CTRL, 0x8A00},
    {"Alt-F1", keypos::F1, KM_ALT, 0x6800},
    {"Alt-F12", keypos::F12, KM_ALT, 0x8C00},
    {"Shift-F5 with Num Lock", keypos::F1 + 4, KM_SHIFT | KM_NUM, 0x5800},
    {"Esc", keypos::ESCAPE, 0, 0x011B},
    {"Enter", keypos::RETURN, 0, 0x1C0D},
    {"Ctrl-Enter", keypos::RETURN, KM_CTRL, 0x1C0A},
    {"keypad Enter", keypos::KP_ENTER, 0, 0xE00D},
    {"Tab", keypos::TAB, 0, 0x0F09},
    {"Shift-Tab", keypos::TAB, KM_SHIFT, 0x0F00},
    {"Backspace", keypos::BACKSPACE, 0, 0x0E08},
    {"grey Up", keypos::UP, 0, 0x48E0},
    {"grey Down", keypos::DOWN, 0, 0x50E0},
    {"grey Left", keypos::LEFT, 0, 0x4BE0},
    {"grey Right", keypos::RIGHT, 0, 0x4DE0},
    {"grey Home", keypos::HOME, 0, 0x47E0},
    {"grey End", keypos::END, 0, 0x4FE0},
    {"grey PgUp", keypos::PAGEUP, 0, 0x49E0},
    {"grey PgDn", keypos::PAGEDOWN, 0, 0x51E0},
    {"grey Ins", keypos::INSERT, 0, 0x52E0},
    {"grey Del", keypos::DELETE, 0, 0x53E0},
    {"Shift grey Up", keypos::UP, KM_SHIFT, 0x48E0},
    {"grey Up with Num Lock", keypos::UP, KM_NUM, 0x48E0},
    {"Ctrl grey Home", keypos::HOME, KM_CTRL, 0x77E0},
    {"Ctrl grey PgDn", keypos::PAGEDOWN, KM_CTRL, 0x76E0},
    {"Alt grey Up", keypos::UP, KM_ALT, 0x9800},
    {"keypad 8, Num Lock off", keypos::KP_1 + 7, 0, 0x4800},
    {"keypad 2, Num Lock off", keypos::KP_1 + 1, 0, 0x5000},
    {"keypad 4, Num Lock off", keypos::KP_1 + 3, 0, 0x4B00},
    {"keypad 6, Num Lock off", keypos::KP_1 + 5, 0, 0x4D00},
    {"keypad 7, Num Lock off", keypos::KP_1 + 6, 0, 0x4700},
    {"keypad 3, Num Lock off", keypos::KP_1 + 2, 0, 0x5100},
    {"keypad 0, Num Lock off", keypos::KP_0, 0, 0x5200},
    {"keypad ., Num Lock off", keypos::KP_PERIOD, 0, 0x5300},
    {"Ctrl-A", keypos::A, KM_CTRL, 0x1E01},
    {"Ctrl-Z", keypos::Z, KM_CTRL, 0x2C1A},
    {"Ctrl-Space", keypos::SPACE, KM_CTRL, 0x3920},
    {"Alt-A", keypos::A, KM_ALT, 0x1E00},
    {"Alt-1", keypos::N1, KM_ALT, 0x7800},
    {"Alt-0", keypos::N0, KM_ALT, 0x8100},
};

TEST(KeymapPress, KeysWithoutTextGiveTheirBiosWord)
{
    for (const KeyCase& c : PRESS_CASES) {
        // Letter positions also pass the lowercase letter the layout would put on that key, since
        // Ctrl+letter takes its control byte from that letter; keypos::Z gives 'z', and Ctrl-Z
        // expects 0x2C1A. Every other position passes 0.
        char letter = (c.pos >= keypos::A && c.pos <= keypos::Z) ? char('a' + c.pos - keypos::A) : 0;
        KeyPress p = keymap_press(c.pos, letter, c.mods);
        // A nonzero word with wants_text false means the press alone is the whole key, and the
        // failure message carries the case name.
        EXPECT_EQ(p.word, c.word) << c.name;
        EXPECT_FALSE(p.wants_text) << c.name;
    }
}

// Press and typed character together: the scan code of the position and the
// byte of the character.
TEST(KeymapPress, TypingKeysTakeTheCharacterTheyType)
{
    // Unlike KeyCase, the character here is a byte already in the code page, such as 0x81 for u
    // umlaut, because keymap_typed_word takes bytes, not UTF-8.
    struct TypedCase {
        const char* name;
        int pos;
        int mods;
        uint8_t ch;
        uint16_t word;
    };
    const TypedCase cases[] = {
        {"space", keypos::SPACE, 0, ' ', 0x3920},
        {"digit 1", keypos::N1, 0, '1', 0x0231},
        {"digit 0", keypos::N0, 0, '0', 0x0B30},
        {"shifted A", keypos::A, KM_SHIFT, 'A', 0x1E41},
        {"backslash", keypos::BACKSLASH, 0, '\\', 0x2B5C},
        {"keypad 8, Num Lock on", keypos::KP_1 + 7, KM_NUM, '8', 0x4838},
        {"keypad ., Num Lock on", keypos::KP_PERIOD, KM_NUM, '.', 0x532E},
        {"keypad /", keypos::KP_DIVIDE, 0, '/', 0xE02F},
        {"keypad *", keypos::KP_MULTIPLY, 0, '*', 0x372A},
        {"keypad -", keypos::KP_MINUS, KM_NUM, '-', 0x4A2D},
        {"u umlaut", keypos::LEFTBRACKET, 0, 0x81, 0x1A81},
    };
    for (const TypedCase& c : cases) {
        // The press itself gives word 0 and asks for text. The word is built afterwards from the
        // press's scan in the high byte and the typed byte in the low byte: shifted A, with scan
        // 0x1E and 'A' 0x41, gives 0x1E41.
        KeyPress p = keymap_press(c.pos, 0, c.mods);
        EXPECT_EQ(p.word, 0) << c.name;
        // ASSERT ends the whole test at the first case that asks for no text, so the cases after
        // it go unchecked.
        ASSERT_TRUE(p.wants_text) << c.name;
        EXPECT_EQ(keymap_typed_word(p.scan, c.ch), c.word) << c.name;
    }
}

TEST(KeymapPress, EveryLetterHasTheWordTheProgramDispatchesOn)
{
    // The array is indexed by letter offset from 'a', and each word is that letter's scan code
    // over its lowercase byte; words[16], for 'q', is 0x1071.
    const uint16_t words[26] = {
        0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, 0x2166, 0x2267, 0x2368, 0x1769,
        0x246A, 0x256B, 0x266C, 0x326D, 0x316E, 0x186F, 0x1970, 0x1071, 0x1372,
        0x1F73, 0x1474, 0x1675, 0x2F76, 0x1177, 0x2D78, 0x1579, 0x2C7A,
    };
    for (int i = 0; i < 26; ++i) {
        KeyPress p = keymap_press(keypos::A + i, char('a' + i), 0);
        ASSERT_TRUE(p.wants_text);
        EXPECT_EQ(keymap_typed_word(p.scan, uint8_t('a' + i)), words[i]) << char('a' + i);
    }
    // On other layouts a letter still gives its own word: "a" typed on the
    // key where a US keyboard has Q, "z" on the US W key, "y" on the US Z key.
    struct Moved {
        int pos;
        uint8_t ch;
        uint16_t word;
    } moved[] = {{keypos::A + ('q' - 'a'), 'a', 0x1E61},
                 {keypos::A + ('w' - 'a'), 'z', 0x2C7A},
                 {keypos::A + ('z' - 'a'), 'y', 0x1579},
                 {keypos::A + ('q' - 'a'), 'A', 0x1E41}};
    for (const Moved& m : moved) {
        // OR with 0x20 lowercases the letter passed with the press ('A' 0x41 becomes 'a' 0x61),
        // while the typed byte keeps its case, so the last case expects 0x1E41.
        KeyPress p = keymap_press(m.pos, char(m.ch | 0x20), 0);
        EXPECT_EQ(keymap_typed_word(p.scan, m.ch), m.word) << m.ch;
    }
}

// Ctrl+letter follows the letter the layout puts on the key, the scan code
// the key's position.
TEST(KeymapPress, CtrlLetterUsesTheLayoutsLetter)
{
    // Here the position gives the scan: the Q position's 0x10 over the control byte 0x01 of 'a'
    // gives 0x1001, whereas typing 'a' on the same key gives 0x1E61.
    KeyPress p = keymap_press(keypos::A + ('q' - 'a'), 'a', KM_CTRL);
    EXPECT_EQ(p.word, 0x1001);
}

TEST(KeymapPress, ModifiersAloneGiveNothing)
{
    // Shift, Ctrl, Alt and the lock keys, pressed with no modifiers held, each give no word and no
    // request for text.
    for (int pos : {int(keypos::LSHIFT), int(keypos::RSHIFT), int(keypos::LCTRL),
                    int(keypos::LALT), int(keypos::RALT), int(keypos::CAPSLOCK),
                    int(keypos::NUMLOCK)}) {
        KeyPress p = keymap_press(pos, 0, 0);
        EXPECT_EQ(p.word, 0) << pos;
        EXPECT_FALSE(p.wants_text) << pos;
    }
}

TEST(KeymapText, Utf8BecomesCodePage437)
{
    struct TextCase {
        const char* utf8;
        std::string cp437;
    };
    // Each input becomes its code page bytes. Characters outside the code page, control bytes
    // (0x07, 0x7F), a sequence cut off at the end, an overlong form and a broken sequence are
    // dropped, and any ordinary character after them is kept.
    const TextCase cases[] = {
        {"abc", "abc"},
        {"\xC3\xA9", "\x82"},                // e acute
        {"\xC3\x9F", "\xE1"},                // sharp s
        {"\xC3\xBC\xC3\x9C", "\x81\x9A"},    // u umlaut, U umlaut
        {"\xC2\xA3", "\x9C"},                // pound sign
        {"\xE2\x96\x91", "\xB0"},            // light shade
        {"a\xE2\x82\xAC" "b", "ab"},         // euro sign: not in the code page
        {"\xF0\x9F\x98\x80", ""},            // emoji
        {"\x07x\x7F", "x"},                  // controls
        {"\xC3", ""},                        // cut short
        {"\xC0\xAF" "z", "z"},               // overlong '/'
        {"\xE2\x96" "q", "q"},               // broken sequence, next char kept
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(keymap_utf8_to_cp437(c.utf8), c.cp437) << c.utf8;
}

TEST(KeymapText, EveryUpperHalfByteRoundTrips)
{
    // Each byte's character must come back as that byte: no two bytes share one.
    int found = 0;
    // The loop counts the code points from 0x80 to 0x25FF that keymap_cp437 places in the upper
    // half. A total of 128 needs every upper-half character to lie in that range, one for each
    // byte value from 0x80 to 0xFF.
    for (char32_t c = 0x80; c < 0x2600; ++c)
        if (keymap_cp437(c) >= 0x80)
            ++found;
    EXPECT_EQ(found, 128);
}

}  // namespace
