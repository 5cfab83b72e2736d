// The console's terminal: one emulator screen of 80x25 that both the
// program's own lines and the output of external programs write to. After
// every change its cells are copied into the platform state as code page 437
// codes (the console's text), the glyphs of their Unicode characters (what
// the front ends draw) and text-mode attributes.
#include "platform/terminal.h"

#include <errno.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstring>

#include "platform/backend.h"
#include "platform/console_font.h"
#include "platform/keymap.h"
#include "platform/sdl_frame.h"

namespace {

// The platform's console arrays are indexed [row][col] with these bounds in copy_cells.
constexpr int ROWS = 25, COLS = 80;
// on_output drops a whole chunk that would take pending past this size; it never appends part of
// one.
constexpr size_t MAX_PENDING_INPUT = 64 * 1024;

// The one instance, term, is created lazily by ensure. damaged is set by the screen callbacks and
// cleared only by copy_cells.
struct Terminal {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    bool damaged = true;
    bool cursor_visible = true;
    bool mouse_reports = false;     // the program asked for mouse reports
    int input_fd = -1;
    std::string pending;        // bytes for the program not yet written
};

Terminal term;

// The text-mode colour of each of the 16 terminal colours (the terminal
// counts red before blue, the text mode blue before red).
constexpr uint8_t TEXT_COLOUR_OF[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int nearest_text_colour(int r, int g, int b)
{
    // Weighted squared distance: green counts 4, red 3, blue 2. Ties keep the lower index because
    // the test is strict.
    int best = 0, best_d = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const uint8_t* c = CONSOLE_PALETTE + i * 3;
        int dr = r - c[0], dg = g - c[1], db = b - c[2];
        int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// A colour of the 256-colour palette: 16 named, a 6x6x6 cube, 24 greys.
int text_colour_of_index(int idx)
{
    // Bit 8 (bright) is kept and the low three bits are remapped. For example, index 9 gives
    // TEXT_COLOUR_OF[1] | 8 = 12.
    if (idx < 16)
        return TEXT_COLOUR_OF[idx & 7] | (idx & 8);
    if (idx < 232) {
        static constexpr int LEVEL[6] = {0, 95, 135, 175, 215, 255};
        // Index 196 gives c = 180, so red LEVEL[5] = 255, green LEVEL[30 % 6] = 0 and blue
        // LEVEL[0] = 0.
        int c = idx - 16;
        return nearest_text_colour(LEVEL[c / 36], LEVEL[c / 6 % 6], LEVEL[c % 6]);
    }
    // The greys run from 8 at index 232 to 238 at index 255.
    int grey = 8 + (idx - 232) * 10;
    return nearest_text_colour(grey, grey, grey);
}

// -1 stands for the default colour.
int text_colour(const VTermColor& c, bool foreground)
{
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
        return -1;
    if (VTERM_COLOR_IS_INDEXED(&c))
        return c.indexed.idx;
    // The 256 offset tells attribute_of this value is already a text colour and must not go
    // through the palette again.
    return 256 + nearest_text_colour(c.rgb.red, c.rgb.green, c.rgb.blue);
}

uint8_t attribute_of(int fg, int bg, bool bold, bool reverse)
{
    // 256 + n: an RGB colour already taken to text colour n.
    auto resolve = [](int c, int dflt) { return c < 0 ? dflt : c >= 256 ? c - 256 : text_colour_of_index(c); };
    // The default colours are light grey ink (7) on black paper (0), so a plain default cell gives
    // 0x07.
    int ink = resolve(fg, 7), paper = resolve(bg, 0);
    // Only the default foreground and indexes 0..7 brighten. For example, bold index 1 gives 4 | 8
    // = 12 and bold default gives 15. RGB and bright indexes stay as they are.
    if (bold && fg < 8)                 // the default or one of the first 8
        ink |= 8;
    // Swapping after the bold step means a bold reversed cell gets the bright colour as paper.
    if (reverse)
        std::swap(ink, paper);
    return static_cast<uint8_t>(paper << 4 | ink);
}

// Characters code page 437 lacks that programs like to print.
uint8_t cp437_of(uint32_t c)
{
    // This also blanks the (uint32_t)-1 of a wide character's second cell, because it lies above
    // 0x10FFFF.
    if (c == 0 || c == 0xA0 || c > 0x10FFFF)
        return ' ';
    int b = keymap_cp437(static_cast<char32_t>(c));
    if (b >= 0)
        return static_cast<uint8_t>(b);
    if (char32_t t = console_stand_in(c))
        return static_cast<uint8_t>(keymap_cp437(t));
    return '?';
}

// Rewrites all 80x25 cells of the three platform arrays, then the cursor. console_dirty tells the
// front ends to redraw, and clearing damaged makes sync_cells skip the next copy until a callback
// fires.
void copy_cells()
{
    for (int row = 0; row < ROWS; ++row) {
        for (int col = 0; col < COLS; ++col) {
            VTermScreenCell cell;
            if (!vterm_screen_get_cell(term.screen, VTermPos{row, col}, &cell)) {
                // A cell the screen cannot give shows as a blank in the default attribute.
                plat.console[row][col] = ' ';
                plat.console_glyph[row][col] = console_glyph_of(' ');
                plat.console_attr[row][col] = 0x07;
                continue;
            }
            // A wide character's second cell holds (uint32_t)-1: a blank.
            plat.console[row][col] = cp437_of(cell.chars[0]);
            plat.console_glyph[row][col] = console_glyph_of(cell.chars[0]);
            uint8_t a = attribute_of(text_colour(cell.fg, true), text_colour(cell.bg, false),
                                     cell.attrs.bold, cell.attrs.reverse);
            plat.console_attr[row][col] = a;
        }
    }
    VTermPos pos;
    vterm_state_get_cursorpos(term.state, &pos);
    plat.cur_x = pos.col;
    plat.cur_y = pos.row;
    plat.cursor_on = term.cursor_visible;
    plat.console_dirty = true;
    term.damaged = false;
}

// Only marks the screen; the copy waits for sync_cells, so one write that damages many rectangles
// costs one copy.
int on_damage(VTermRect, void*)
{
    term.damaged = true;
    return 1;
}

int on_move_cursor(VTermPos, VTermPos, int visible, void*)
{
    term.cursor_visible = visible != 0;
    term.damaged = true;
    return 1;
}

// Any mouse mode other than none sends the wheel to term_wheel's report path.
int on_term_prop(VTermProp prop, VTermValue* val, void*)
{
    if (prop == VTERM_PROP_CURSORVISIBLE) {
        term.cursor_visible = val->boolean != 0;
        term.damaged = true;
    }
    if (prop == VTERM_PROP_MOUSE)
        term.mouse_reports = val->number != VTERM_PROP_MOUSE_NONE;
    return 1;
}

int on_bell(void*) { return 1; }

// Collects the emulator's key encodings and replies to the program's queries until
// term_flush_input writes them.
void on_output(const char* s, size_t len, void*)
{
    if (term.pending.size() + len <= MAX_PENDING_INPUT)
        term.pending.append(s, len);
}

// The entries follow libvterm's field order, and the null slots are callbacks left unhandled.
const VTermScreenCallbacks SCREEN_CALLBACKS = {
    on_damage, nullptr, on_move_cursor, on_term_prop, on_bell, nullptr, nullptr, nullptr,
};

// Every public entry calls this first, and it does nothing after the first call. UTF-8 mode is
// what term_write_text's conversion relies on. The alternate screen serves full-screen programs.
void ensure()
{
    if (term.vt)
        return;
    term.vt = vterm_new(ROWS, COLS);
    vterm_set_utf8(term.vt, 1);
    vterm_output_set_callback(term.vt, on_output, nullptr);
    term.screen = vterm_obtain_screen(term.vt);
    term.state = vterm_obtain_state(term.vt);
    vterm_screen_set_callbacks(term.screen, &SCREEN_CALLBACKS, nullptr);
    vterm_screen_set_damage_merge(term.screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(term.screen, 1);
    vterm_screen_reset(term.screen, 1);
}

void sync_cells()
{
    // Flushing delivers merged damage to on_damage before the flag is read.
    vterm_screen_flush_damage(term.screen);
    if (term.damaged)
        copy_cells();
}

// Writes one to three bytes, so it covers code points below 0x10000.
void put_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Queues a raw byte, bypassing the emulator's key encoding and its modes.
void send_byte(char c) { on_output(&c, 1, nullptr); }

// Extended keys (0 or 0xE0 in the low byte) by scan code.
struct ScanKey {
    uint8_t scan;
    int key;            // VTermKey, or a function key number + 1000
    int mod;
};

// Function key n is stored as F + n so it shares one int with VTermKey values.
constexpr int F = 1000;
constexpr int SHIFT = VTERM_MOD_SHIFT, CTRL = VTERM_MOD_CTRL, ALT = VTERM_MOD_ALT;

// The search is linear and the first match wins; scan codes 0x1C and 0xA6 both give Alt+Enter.
constexpr ScanKey SCAN_KEYS[] = {
    {0x48, VTERM_KEY_UP, 0}, {0x50, VTERM_KEY_DOWN, 0}, {0x4B, VTERM_KEY_LEFT, 0},
    {0x4D, VTERM_KEY_RIGHT, 0}, {0x47, VTERM_KEY_HOME, 0}, {0x4F, VTERM_KEY_END, 0},
    {0x49, VTERM_KEY_PAGEUP, 0}, {0x51, VTERM_KEY_PAGEDOWN, 0}, {0x52, VTERM_KEY_INS, 0},
    {0x53, VTERM_KEY_DEL, 0},
    {0x8D, VTERM_KEY_UP, CTRL}, {0x91, VTERM_KEY_DOWN, CTRL}, {0x73, VTERM_KEY_LEFT, CTRL},
    {0x74, VTERM_KEY_RIGHT, CTRL}, {0x77, VTERM_KEY_HOME, CTRL}, {0x75, VTERM_KEY_END, CTRL},
    {0x84, VTERM_KEY_PAGEUP, CTRL}, {0x76, VTERM_KEY_PAGEDOWN, CTRL}, {0x92, VTERM_KEY_INS, CTRL},
    {0x93, VTERM_KEY_DEL, CTRL},
    {0x98, VTERM_KEY_UP, ALT}, {0xA0, VTERM_KEY_DOWN, ALT}, {0x9B, VTERM_KEY_LEFT, ALT},
    {0x9D, VTERM_KEY_RIGHT, ALT}, {0x97, VTERM_KEY_HOME, ALT}, {0x9F, VTERM_KEY_END, ALT},
    {0x99, VTERM_KEY_PAGEUP, ALT}, {0xA1, VTERM_KEY_PAGEDOWN, ALT}, {0xA2, VTERM_KEY_INS, ALT},
    {0xA3, VTERM_KEY_DEL, ALT},
    {0x0F, VTERM_KEY_TAB, SHIFT}, {0x94, VTERM_KEY_TAB, CTRL}, {0xA5, VTERM_KEY_TAB, ALT},
    {0x1C, VTERM_KEY_ENTER, ALT}, {0xA6, VTERM_KEY_ENTER, ALT}, {0x0E, VTERM_KEY_BACKSPACE, ALT},
    {0x01, VTERM_KEY_ESCAPE, ALT},
    {0x85, F + 11, 0}, {0x86, F + 12, 0}, {0x87, F + 11, SHIFT}, {0x88, F + 12, SHIFT},
    {0x89, F + 11, CTRL}, {0x8A, F + 12, CTRL}, {0x8B, F + 11, ALT}, {0x8C, F + 12, ALT},
};

void send_key(int key, int mod)
{
    VTermModifier m = static_cast<VTermModifier>(mod);
    // The encoding depends on the emulator's current modes, and the bytes arrive through
    // on_output.
    if (key >= F)
        vterm_keyboard_key(term.vt, static_cast<VTermKey>(VTERM_KEY_FUNCTION(key - F)), m);
    else
        vterm_keyboard_key(term.vt, static_cast<VTermKey>(key), m);
}

// Keys with 0 or 0xE0 in the low byte.
void extended_key(int scan)
{
    // Function keys have consecutive scan codes. For example, 0x3E gives F + 4 (F4), and Shift's
    // 0x58 gives F5 with SHIFT.
    if (scan >= 0x3B && scan <= 0x44)
        return send_key(F + scan - 0x3B + 1, 0);
    if (scan >= 0x54 && scan <= 0x5D)
        return send_key(F + scan - 0x54 + 1, SHIFT);
    if (scan >= 0x5E && scan <= 0x67)
        return send_key(F + scan - 0x5E + 1, CTRL);
    if (scan >= 0x68 && scan <= 0x71)
        return send_key(F + scan - 0x68 + 1, ALT);
    for (const ScanKey& k : SCAN_KEYS)
        if (k.scan == scan)
            return send_key(k.key, k.mod);
    // This is tried only after the ranges and the table. A scan code matching nothing sends
    // nothing.
    if (scan == 0x03)                                   // Ctrl+2: NUL
        return send_byte(0);
    if (char letter = keymap_letter_of_scan(scan))      // Alt+letter
        return vterm_keyboard_unichar(term.vt, static_cast<uint32_t>(letter), VTERM_MOD_ALT);
    // 0x78 gives '1', 0x81 gives '0', and 0x82 and 0x83 give '-' and '='.
    if (scan >= 0x78 && scan <= 0x83) {                 // Alt+digit, Alt+-, Alt+=
        static constexpr char KEYS[] = "1234567890-=";
        vterm_keyboard_unichar(term.vt, static_cast<uint32_t>(KEYS[scan - 0x78]), VTERM_MOD_ALT);
    }
}

}  // namespace

void term_reset()
{
    ensure();
    vterm_screen_reset(term.screen, 1);
    // Clears modes a previous program left and copies the blank screen at once.
    term.cursor_visible = true;
    term.mouse_reports = false;
    term.damaged = true;
    sync_cells();
}

void term_write_text(std::string_view cp437)
{
    ensure();
    std::string utf8;
    for (char ch : cp437) {
        uint8_t c = static_cast<uint8_t>(ch);
        // '\n' becomes CR LF so the new line starts at column 0. A character keymap_unicode maps
        // to 0 is dropped.
        if (c == '\n')
            utf8 += "\r\n";
        else if (c == '\r' || c == '\b' || c == '\t' || c == '\a')
            utf8 += ch;
        else if (char32_t u = keymap_unicode(c))
            put_utf8(utf8, u);
    }
    vterm_input_write(term.vt, utf8.data(), utf8.size());
    sync_cells();
}

void term_feed(const char* bytes, size_t n)
{
    ensure();
    vterm_input_write(term.vt, bytes, n);
    sync_cells();
}

void term_set_input_fd(int fd)
{
    term.input_fd = fd;
    // Bytes queued for an earlier fd are not sent to the new one.
    term.pending.clear();
}

void term_key(uint16_t word)
{
    ensure();
    int scan = word >> 8, ch = word & 0xFF;
    // 0xE0 with scan code 0 is a character typed without a key, so it goes on as text.
    if (ch == 0 || (ch == 0xE0 && scan != 0))
        return extended_key(scan);
    switch (word) {
    case 0x1C0D: case 0xE00D: return send_key(VTERM_KEY_ENTER, 0);
    case 0x0E08: return send_key(VTERM_KEY_BACKSPACE, 0);
    // Ctrl+Backspace sends a raw 0x08, while plain Backspace takes the emulator's encoding.
    case 0x0E7F: return send_byte(0x08);                // Ctrl+Backspace
    case 0x011B: return send_key(VTERM_KEY_ESCAPE, 0);
    case 0x0F09: return send_key(VTERM_KEY_TAB, 0);
    }
    // Other control codes, such as Ctrl+letters, pass through as raw bytes.
    if (ch < 0x20 || ch == 0x7F)
        return send_byte(static_cast<char>(ch));
    if (char32_t u = keymap_unicode(static_cast<uint8_t>(ch)))
        vterm_keyboard_unichar(term.vt, u, VTERM_MOD_NONE);
}

void term_wheel(int notches, int x, int y)
{
    ensure();
    const bool up = notches > 0;
    const int count = up ? notches : -notches;
    // Without reports, each notch sends three arrow keys. For example, -2 notches sends 6 Down
    // keys, and 0 notches sends nothing.
    if (!term.mouse_reports) {
        for (int i = 0; i < 3 * count; ++i)
            send_key(up ? VTERM_KEY_UP : VTERM_KEY_DOWN, 0);
        return;
    }
    // The cell under the pointer; the wheel is the terminal's buttons 4 and 5.
    const int row = std::clamp((y - CON_TOP) / CELL_H, 0, ROWS - 1);
    const int col = std::clamp(x / CELL_W, 0, COLS - 1);
    vterm_mouse_move(term.vt, row, col, VTERM_MOD_NONE);
    for (int i = 0; i < count; ++i)
        vterm_mouse_button(term.vt, up ? 4 : 5, true, VTERM_MOD_NONE);
}

// Partial writes drop the written prefix and retry; EINTR also retries. EAGAIN returns true so the
// caller retries later. A zero write or any other error discards everything. With no fd the bytes
// are discarded.
bool term_flush_input()
{
    if (term.input_fd < 0) {
        term.pending.clear();
        return false;
    }
    while (!term.pending.empty()) {
        ssize_t n = write(term.input_fd, term.pending.data(), term.pending.size());
        if (n > 0) {
            term.pending.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        term.pending.clear();           // the program is gone
        return false;
    }
    return false;
}

std::string term_key_bytes(uint16_t word)
{
    ensure();
    // Swapping pending out keeps already queued bytes out of the result and restores them
    // afterwards.
    std::string saved;
    saved.swap(term.pending);
    term_key(word);
    std::string out;
    out.swap(term.pending);
    term.pending.swap(saved);
    return out;
}

std::string term_wheel_bytes(int notches, int x, int y)
{
    ensure();
    std::string saved;
    saved.swap(term.pending);
    term_wheel(notches, x, y);
    std::string out;
    out.swap(term.pending);
    term.pending.swap(saved);
    return out;
}

uint8_t term_attribute(int fg, int bg, bool bold, bool reverse)
{
    return attribute_of(fg, bg, bold, reverse);
}
