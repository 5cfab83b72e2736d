// The platform state both front ends share: mode, frame, palette, the BIOS-like
// key queue and the text console's cells. Host calls for the clock, memory
// are here too.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>

#include "platform/backend.h"
#include "platform/console_font.h"
#include "platform/terminal.h"

PlatformState plat;

void plat_set_console_font(PlatGlyphs glyphs) { console_font_set_own(glyphs); }
void plat_set_picture_encoder(PlatPictureEncoder encode) { plat.encode_picture = encode; }

// Null until plat_init picks a front end, so each call that reaches the backend checks it first.
static const Backend* backend = nullptr;

const Backend* plat_backend() { return backend; }
// BIOS-style key words in arrival order, oldest at the front; plat_push_key keeps it at 64 or
// fewer.
static std::deque<uint16_t> key_queue;

// ---------------------------------------------------------------------------

int plat_init()
{
    // The backend is chosen before the font and console are set up, and its own init result
    // becomes plat_init's result.
    backend = plat_options.headless ? &headless_backend : &sdl_backend;
    console_font_load(SYSTEM_CONSOLE_FONT);
    plat_console_clear();
    return backend->init();
}

void plat_shutdown()
{
    // Clearing the pointer afterwards means a second call only flushes standard output.
    if (backend)
        backend->shutdown();
    backend = nullptr;
    std::fflush(stdout);
}

std::string plat_working_dir()
{
    char buf[4096];
    // A failure, including a path longer than the buffer, gives an empty string rather than a
    // partial path.
    if (getcwd(buf, sizeof buf) == nullptr)
        return {};
    std::string dir = buf;
    // The trailing slash lets callers append a file name directly.
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

// ---------------------------------------------------------------------------
// Video

int plat_video_memory_kb() { return backend ? backend->video_memory_kb() : 0; }

bool plat_mode_supported(int mode) { return backend && backend->mode_supported(mode); }

void plat_set_mode(int mode)
{
    plat.mode = mode;
    // A pending wheel count is dropped when the mode changes.
    plat.wheel = 0;                     // a turn meant for the screen that goes
    if (mode == 0x03)
        term_reset();
    if (backend)
        backend->mode_changed(mode);
}

int plat_current_mode() { return plat.mode; }

namespace {

// The length of the UTF-8 sequence at `s` (shortest form, no surrogates,
// at most U+10FFFF), 0 when there is none.
size_t utf8_length(std::string_view s)
{
    // The caller must pass a non-empty view: byte 0 is read unchecked, and plat_set_title's loop
    // only calls while text is not empty.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t b = byte(0);
    if (b < 0x80)
        return 1;
    // Lead bytes 0x80 to 0xC1 give 0, which rejects stray continuation bytes and the overlong
    // two-byte forms.
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (n == 0 || b > 0xF4 || s.size() < n)
        return 0;
    for (size_t i = 1; i < n; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    const uint8_t second = byte(1);
    // These limits on the second byte reject overlong three- and four-byte forms, surrogates (0xED
    // followed by 0xA0 or above) and anything past U+10FFFF.
    if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) || (b == 0xF0 && second < 0x90) ||
        (b == 0xF4 && second >= 0x90))
        return 0;
    return n;
}

}  // namespace

void plat_set_title(std::string_view text)
{
    std::string title;
    while (!text.empty()) {
        size_t n = utf8_length(text);
        const bool control = n == 1 && (static_cast<uint8_t>(text[0]) < 0x20 || text[0] == 0x7F);
        // Bad bytes and control characters each become one '?', so "a\tb" becomes "a?b"; the next
        // byte is then examined on its own.
        if (n == 0 || control) {
            title += '?';
            n = 1;
        } else {
            title.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    // An unchanged result skips the backend call.
    if (title == plat.title)
        return;
    plat.title = title;
    if (backend && backend->set_title)
        backend->set_title(plat.title.c_str());
}

void plat_set_palette(const uint8_t* rgb)
{
    // 768 bytes is 256 entries of three colour bytes; palette_dirty records that the copy changed.
    std::memcpy(plat.palette, rgb, 768);
    plat.palette_dirty = true;
}

const uint8_t* plat_palette() { return plat.palette; }

void plat_set_frame(const uint8_t* pixels, int width, int height)
{
    // Only the pointer is kept, so the caller's buffer must stay valid while frames are painted
    // from it; the whole frame counts as changed.
    plat.frame = pixels;
    plat.frame_w = width;
    plat.frame_h = height;
    plat.marked = FrameRect{0, 0, width, height};
}

void plat_mark_frame(int x, int y, int width, int height)
{
    // Clips to the frame, with x1 and y1 as exclusive ends and negative sizes treated as zero.
    // With a 320x200 frame, (-10, 190, 50, 20) becomes x 0..40, y 190..200.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + std::max(width, 0), plat.frame_w);
    const int y1 = std::min(y + std::max(height, 0), plat.frame_h);
    if (x0 >= x1 || y0 >= y1)
        return;
    FrameRect& m = plat.marked;
    // An empty mark is replaced rather than merged, so it cannot stretch the union.
    if (m.empty()) {
        m = FrameRect{x0, y0, x1, y1};
        return;
    }
    m.x0 = std::min(m.x0, x0);
    m.y0 = std::min(m.y0, y0);
    m.x1 = std::max(m.x1, x1);
    m.y1 = std::max(m.y1, y1);
}

FrameRect plat_take_frame_marks()
{
    // Reading resets the mark, so each change is handed out once.
    const FrameRect m = plat.marked;
    plat.marked = FrameRect{};
    return m;
}

bool plat_frame_visible()
{
    // With no backend or no visibility hook, the frame counts as visible.
    return !backend || !backend->frame_visible || backend->frame_visible();
}

void plat_wait_retrace()
{
    if (backend)
        backend->wait_retrace();
}

bool plat_close_requested() { return plat.close_requested; }

void plat_request_close() { plat.close_requested = true; }

// ---------------------------------------------------------------------------
// Mouse

bool plat_mouse_present() { return backend && backend->mouse_present(); }

MouseReport plat_read_mouse()
{
    MouseReport r = backend ? backend->read_mouse() : MouseReport{};
    int x, y;
    // The wheel comes from the shared counter, not the backend's report, and reading it empties
    // the counter; its position is discarded here.
    r.wheel = plat_take_wheel(x, y);
    return r;
}

// Notches are counted, not queued: a fast spin adds up and a reader takes
// them all at once. The count is held to what any reader can use.
void plat_push_wheel(int notches, int x, int y)
{
    constexpr int MOST = 1000;
    // The incoming notches and the running total are clamped separately. A total of 990 plus 50
    // notches gives 1000.
    plat.wheel = std::clamp(plat.wheel + std::clamp(notches, -MOST, MOST), -MOST, MOST);
    plat.wheel_x = x;
    plat.wheel_y = y;
}

int plat_take_wheel(int& x, int& y)
{
    const int n = plat.wheel;
    plat.wheel = 0;
    x = plat.wheel_x;
    y = plat.wheel_y;
    return n;
}

void plat_mouse_position(int x, int y)
{
    if (backend)
        backend->mouse_position(x, y);
}

void plat_mouse_set_sensitivity(int xspeed, int yspeed)
{
    plat.xspeed = xspeed;
    plat.yspeed = yspeed;
}

void plat_mouse_get_sensitivity(int& xspeed, int& yspeed)
{
    xspeed = plat.xspeed;
    yspeed = plat.yspeed;
}

// ---------------------------------------------------------------------------
// Keys. Once the window is closed an Esc stands waiting, so that every modal
// loop ends and the program reaches its normal shutdown.

static constexpr uint16_t KEY_ESC = 0x011B;

void plat_push_key(uint16_t word)
{
    // Once 64 words are waiting, further keys are dropped.
    if (key_queue.size() < 64)
        key_queue.push_back(word);
}

bool plat_key_pop(uint16_t& word)
{
    if (key_queue.empty())
        return false;
    word = key_queue.front();
    key_queue.pop_front();
    return true;
}

bool plat_keys_waiting() { return !key_queue.empty(); }

bool plat_key_peek(uint16_t& word)
{
    // The backend is polled only when the queue is empty, and at most once per call.
    if (key_queue.empty() && backend && backend->poll)
        backend->poll();
    if (key_queue.empty()) {
        // When closing is requested and no key is queued, Esc is reported without being queued, so
        // every later peek sees it again.
        plat.key_sought = true;
        if (!plat.close_requested)
            return false;
        word = KEY_ESC;
        return true;
    }
    word = key_queue.front();
    return true;
}

uint16_t plat_key_take()
{
    if (key_queue.empty())
        return plat.close_requested ? KEY_ESC : 0;
    uint16_t w = key_queue.front();
    key_queue.pop_front();
    return w;
}

uint16_t plat_key_wait()
{
    if (key_queue.empty())
        plat.key_sought = true;
    // The call blocks in the backend only while nothing is queued and no close is pending. If it
    // returns with the queue still empty, 0 is returned.
    if (key_queue.empty() && !plat.close_requested && backend)
        backend->wait_for_key();
    if (key_queue.empty())
        return 0;
    return plat_key_take();
}

// ---------------------------------------------------------------------------
// Text console: the terminal's 80x25 cells, the program's lines echoed on
// standard output.

void plat_console_write(std::string_view text)
{
    // The text goes both to the terminal's cells and to standard output. The flush keeps the echo
    // ordered with any later output on the same stream.
    term_write_text(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void plat_console_clear()
{
    term_reset();
}

std::string plat_console_text()
{
    std::string s;
    for (int y = 0; y < 25; y++) {
        // Each row is 80 bytes with trailing spaces cut off. All 25 rows always appear, blank ones
        // as an empty line.
        std::string row(reinterpret_cast<const char*>(plat.console[y]), 80);
        size_t end = row.find_last_not_of(' ');
        s += end == std::string::npos ? std::string() : row.substr(0, end + 1);
        s += '\n';
    }
    return s;
}

// ---------------------------------------------------------------------------
// Whole host files (the pictures, the screenshot).

int plat_read_file(const std::string& path, std::vector<uint8_t>& data)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    // The vector is cleared only after the open succeeds, so a missing file leaves the caller's
    // data untouched; a read error returns -1 with the bytes read so far.
    data.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    bool bad = std::ferror(f);
    std::fclose(f);
    return bad ? -1 : 0;
}

int plat_write_file(const std::string& path, std::span<const uint8_t> data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return -1;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // A failure reported by fclose, such as buffered data that could not be written, also counts.
    // A short write leaves a truncated file.
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Host facts

uint64_t plat_free_memory()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    std::string unit;
    // Lines are read as key, number and unit. Reading stops at the first line that does not fit
    // that shape, and the sysconf estimate is used instead.
    while (in >> key >> kb >> unit) {
        if (key == "MemAvailable:")
            return kb * 1024;
    }
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

uint64_t plat_ticks_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Monotonic time, so wall-clock changes do not affect it. 1.5 s after the clock's start gives
    // 1500.
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}
