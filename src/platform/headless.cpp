// The headless front end: the frame stays in memory, passes cost no time and
// input comes from a script. A script line runs when the program reaches its
// next retrace wait; a blocking key read runs lines until a key is waiting.
//
//   goto X Y            pointer stands at (X, Y) from the next pass on
//   move DX DY          the next mouse read reports these motion counts
//   down left|right|both, up
//   click X Y [right]   goto, button down until the program has read it, then
//                       up until it has read that
//   key K               a BIOS word (0x3F00) or a key name (see key_word_by_name)
//   type TEXT           the characters of TEXT, each queued once the program
//                       has taken the one before
//   wheel up|down [N]   N notches of the wheel (default 1) at the pointer's
//                       last `goto` or `click` place
//   wait N              N passes (0 to 2147483647)
//   screenshot FILE     the frame and palette in force as a PCX file (the
//                       text console as drawn while it is up)
//   close               as closing the window
//
// Every line but `screenshot`, `close` and comments takes one pass (`wait N`
// takes N, `click` two or more, `type` one or more per character). A script
// never waits longer than PATIENCE passes for the program to read the mouse
// or take a key. While an external program runs, its keys come from the
// script and a pass comes each time the program has been quiet a while (see
// headless_wait_io).
#include <poll.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/script_keys.h"
#include "platform/sdl_frame.h"

namespace {

struct Script {
    std::vector<std::string> lines;
    std::string folder;             // relative screenshot paths start here
    size_t next = 0;
    int line_number = 0;
    int wait_left = 0;
    std::string typing;             // characters still to type
    bool click_release = false;     // the button of a click goes up next
    bool typed_unread = false;      // a typed key may still stand in the queue
    int held_passes = 0;            // passes the script has waited for the program
    bool ended = false;
    long passes_after_end = 0;
};

struct MouseState {
    int dx = 0, dy = 0;
    int buttons = 0;
    bool warp = false;
    int x = 0, y = 0;
    bool unread = false;            // a click changed the buttons; no read has reported it yet
};

Script script;
MouseState mouse;
std::vector<std::string> titles;    // given by the program, for tests

constexpr long MAX_PASSES_AFTER_END = 500000;
// Passes a script waits at most for the program to read the mouse after a
// click, or to take a typed key, before it goes on (a dialog that reads
// neither would otherwise hold it for ever).
constexpr int PATIENCE = 60;

void script_error(const std::string& what)
{
    std::fprintf(stderr, "qmanager: script line %d: %s\n", script.line_number, what.c_str());
}

void split_lines(std::istream& in)
{
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        script.lines.push_back(line);
    }
}

int load_script(const std::string& path)
{
    if (path.empty()) {
        script.ended = true;
        return 0;
    }
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "qmanager: cannot read script %s\n", path.c_str());
        return -1;
    }
    split_lines(in);
    // The folder is kept absolute: the program changes its working directory.
    size_t slash = path.rfind('/');
    script.folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    if (script.folder[0] != '/')
        script.folder = plat_working_dir() + script.folder;
    return 0;
}

std::string strip(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// The text console as the window draws it, in the 16 text-mode colours
// (the cursor in its shown phase).
std::vector<uint8_t> console_picture()
{
    std::vector<uint8_t> frame(size_t(PIC_W) * PIC_H);
    ConsoleView v{plat.console_glyph, console_glyphs(), plat.cur_x, plat.cur_y, plat.cursor_on, plat.console_attr};
    paint_console_indexed(v, frame.data());
    return plat.encode_picture(frame.data(), PIC_W, PIC_H, CONSOLE_PALETTE);
}

void take_screenshot(const std::string& file)
{
    if (!plat.frame && plat.mode != 0x03) {
        script_error("screenshot before the screen exists");
        return;
    }
    if (!plat.encode_picture) {
        script_error("screenshot without a picture encoder");
        return;
    }
    std::string path = file.empty() || file[0] == '/' ? file : script.folder + file;
    std::vector<uint8_t> data =
        plat.mode == 0x03 ? console_picture()
                          : plat.encode_picture(plat.frame, plat.frame_w, plat.frame_h, plat.palette);
    if (plat_write_file(path, data) != 0)
        script_error("cannot write " + path);
}

// A whole decimal number from `low` to INT_MAX, and nothing after it.
bool parse_number(const std::string& word, int low, int& out)
{
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || v < low || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

std::vector<std::string> words_of(const std::string& rest)
{
    std::vector<std::string> words;
    std::istringstream in(rest);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Two numbers at the head of the words (coordinates or motion counts).
bool parse_ints(const std::vector<std::string>& words, int& a, int& b)
{
    return words.size() >= 2 && parse_number(words[0], INT_MIN, a) && parse_number(words[1], INT_MIN, b);
}

bool ready_for_key()
{
    return !plat_keys_waiting() && plat.key_sought;
}

void type_next()
{
    plat_push_key(key_word_for_char(static_cast<uint8_t>(script.typing[0])));
    script.typing.erase(0, 1);
    script.typed_unread = true;
    plat.key_sought = false;
}

// Runs one line; returns the passes it takes.
int run_line(const std::string& raw)
{
    std::string line = raw;
    size_t hash = line.find('#');
    // `type` keeps everything after its blank, `#` included.
    std::string word = strip(line.substr(0, line.find_first_of(" \t")));
    if (word != "type" && hash != std::string::npos)
        line = line.substr(0, hash);
    line = strip(line);
    if (line.empty())
        return 0;
    size_t sp = line.find(' ');
    std::string cmd = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
    const std::vector<std::string> words = words_of(rest);
    int a = 0, b = 0;

    if (cmd == "goto") {
        if (words.size() != 2 || !parse_ints(words, a, b))
            return script_error("goto needs X Y"), 0;
        mouse.warp = true;
        mouse.x = a;
        mouse.y = b;
        return 1;
    }
    if (cmd == "move") {
        if (words.size() != 2 || !parse_ints(words, a, b))
            return script_error("move needs DX DY"), 0;
        mouse.dx = static_cast<int>(std::clamp<long long>(static_cast<long long>(mouse.dx) + a, INT_MIN, INT_MAX));
        mouse.dy = static_cast<int>(std::clamp<long long>(static_cast<long long>(mouse.dy) + b, INT_MIN, INT_MAX));
        return 1;
    }
    if (cmd == "down") {
        rest = strip(rest);
        mouse.buttons = rest == "right" ? 2 : rest == "both" ? 3 : 1;
        return 1;
    }
    if (cmd == "up") {
        mouse.buttons = 0;
        return 1;
    }
    if (cmd == "click") {
        const bool right = words.size() == 3 && words[2] == "right";
        if (!(words.size() == 2 || right) || !parse_ints(words, a, b))
            return script_error("click needs X Y [right]"), 0;
        mouse.warp = true;
        mouse.x = a;
        mouse.y = b;
        mouse.buttons = right ? 2 : 1;
        mouse.unread = true;
        script.click_release = true;
        return 1;
    }
    if (cmd == "key") {
        uint16_t w = 0;
        if (!key_word_by_name(strip(rest), w))
            return script_error("unknown key " + rest), 0;
        plat_push_key(w);
        return 1;
    }
    if (cmd == "type") {
        if (rest.empty())
            return 0;
        script.typing = rest;
        if (ready_for_key())
            type_next();
        else
            script.typed_unread = true;     // the first waits like the rest
        return 1;
    }
    if (cmd == "wheel") {
        int notches = 1;
        if (words.empty() || words.size() > 2 || (words[0] != "up" && words[0] != "down") ||
            (words.size() == 2 && (!parse_number(words[1], 1, notches) || notches > 1000)))
            return script_error("wheel needs up|down [N], N from 1 to 1000"), 0;
        plat_push_wheel(words[0] == "up" ? notches : -notches, mouse.x, mouse.y);
        return 1;
    }
    if (cmd == "wait") {
        if (words.size() != 1 || !parse_number(words[0], 0, a))
            return script_error("wait needs a number of passes from 0 to 2147483647"), 0;
        if (a == 0)
            return 0;
        script.wait_left = a - 1;
        return 1;
    }
    if (cmd == "screenshot") {
        take_screenshot(strip(rest));
        return 0;
    }
    if (cmd == "close") {
        plat_request_close();
        return 0;
    }
    script_error("unknown command " + cmd);
    return 0;
}

// Advances the script by one pass.
void step_pass()
{
    if (script.ended) {
        if (++script.passes_after_end > MAX_PASSES_AFTER_END) {
            std::fprintf(stderr, "qmanager: the program did not end after its script\n");
            std::fflush(stdout);
            std::_Exit(3);
        }
        return;
    }
    if (script.wait_left > 0) {
        script.wait_left--;
        return;
    }
    // A click's button goes down, and then up, for a read of the mouse to
    // see; a typed key waits until the one before it was taken and the
    // program has looked for the next (a box that handles a key and then
    // drops those that came meanwhile is done with it). Either way the
    // script is held only PATIENCE passes.
    if ((mouse.unread || (script.typed_unread && !ready_for_key())) && ++script.held_passes < PATIENCE)
        return;
    script.held_passes = 0;
    script.typed_unread = false;
    if (script.click_release) {
        script.click_release = false;
        mouse.buttons = 0;
        mouse.unread = true;
        return;
    }
    mouse.unread = false;
    if (!script.typing.empty()) {
        type_next();
        return;
    }
    while (script.next < script.lines.size()) {
        script.line_number = static_cast<int>(script.next) + 1;
        if (run_line(script.lines[script.next++]) > 0)
            return;
    }
    script.ended = true;
    plat_request_close();
}

int headless_init()
{
    return load_script(plat_options.script);
}

void headless_shutdown() {}

void headless_wait_retrace() { step_pass(); }

MouseReport headless_read_mouse()
{
    MouseReport r;
    r.dx = mouse.dx;
    r.dy = mouse.dy;
    r.buttons = mouse.buttons;
    r.warp = mouse.warp;
    r.x = mouse.x;
    r.y = mouse.y;
    mouse.dx = mouse.dy = 0;
    mouse.warp = false;
    mouse.unread = false;
    return r;
}

void headless_mouse_position(int, int) {}

void headless_wait_for_key()
{
    uint16_t w;
    while (!plat_key_peek(w)) {
        if (script.ended) {
            plat_request_close();
            return;
        }
        step_pass();
    }
}

// While a program runs, a pass of the script comes each time the program
// has been quiet for QUIET_MS (it has answered what the last pass gave it),
// and every FLOOD_PASS_MS while its output does not stop.
constexpr uint64_t QUIET_MS = 50, FLOOD_PASS_MS = 200;

struct IoClock {
    int fd = -1;
    uint64_t last_output = 0, last_pass = 0;
};
IoClock io;

void headless_wait_io(int fd, bool busy)
{
    uint64_t now = plat_ticks_ms();
    if (io.fd != fd) {
        io.fd = fd;
        io.last_output = io.last_pass = now;
    }
    if (busy)
        io.last_output = now;
    if (now - io.last_output >= QUIET_MS || now - io.last_pass >= FLOOD_PASS_MS) {
        io.last_output = io.last_pass = now;
        // Without script lines there is no more input: as a closed window.
        if (script.ended)
            plat_request_close();
        else
            step_pass();
        return;
    }
    uint16_t word;
    if (busy || plat.close_requested || plat_key_peek(word) || plat.wheel != 0)
        return;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, static_cast<int>(QUIET_MS - (now - io.last_output)));
}

void headless_io_end() { io.fd = -1; }

bool headless_mouse_present() { return !plat_options.no_mouse; }

int headless_video_memory_kb() { return plat_options.video_kb; }

bool headless_mode_supported(int mode) { return !(mode == 0x101 && plat_options.no_mode_101); }

void headless_mode_changed(int) {}

void headless_set_title(const char* utf8) { titles.emplace_back(utf8); }

} // namespace

void headless_set_script(const std::string& text, const std::string& folder)
{
    script = Script{};
    mouse = MouseState{};
    titles.clear();
    std::istringstream in(text);
    split_lines(in);
    script.folder = folder.empty() ? std::string("./") : folder + "/";
    script.ended = script.lines.empty();
}

const Backend headless_backend = {
    "headless",
    headless_init,
    headless_shutdown,
    headless_wait_retrace,
    headless_read_mouse,
    headless_mouse_position,
    headless_wait_for_key,
    headless_mouse_present,
    headless_video_memory_kb,
    headless_mode_supported,
    headless_mode_changed,
    nullptr,
    headless_wait_io,
    headless_io_end,
    nullptr,
    headless_set_title,
};

const std::vector<std::string>& headless_titles() { return titles; }
