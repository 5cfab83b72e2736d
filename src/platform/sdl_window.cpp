// The window front end: shows the frame, the blanker frame or the text
// console in an SDL window, keeps the 1/60 s clock, and turns host mouse and
// key events into the mouse reports and BIOS key words the program reads.
#include <SDL2/SDL.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/keymap.h"
#include "platform/sdl_frame.h"
#include "platform/sdl_pointer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t NS_PER_S = 1000000000;
constexpr int TICKS_PER_S = 60;
constexpr int LATE_TICKS = 3;          // later than this: start a new grid
// The console cursor's half period: 16 retraces of the 70 Hz text mode.
constexpr int BLINK_MS = 228;
constexpr int IO_LOOK_MS = 20;         // events looked at while a program is quiet
constexpr int BORDER_CHECKS = 30;      // passes the window manager has to frame us

// What the typed text that follows a key press is for.
enum class TextUse { FREE, PAIR, SWALLOW };

struct Shown {
    int what = -1;                     // Content below; -1 = nothing yet
    std::vector<uint8_t> frame;
    FrameRect to_upload;               // the part of the frame the picture lacks
    uint8_t palette[768] = {};
    uint16_t cells[CON_ROWS][CON_COLS] = {};
    uint8_t attrs[CON_ROWS][CON_COLS] = {};
    int cur_x = -1, cur_y = -1;
    bool blink = false;
    CellArea to_paint;                 // the console cells the picture lacks
};

enum Content { C_BLACK, C_FRAME, C_BLANKER, C_CONSOLE };

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    Placement place;                   // in renderer output pixels
    bool need_present = true;
    Shown shown;
    PointerSync pointer;
    TextUse text_use = TextUse::FREE;
    int text_scan = 0;
    // The clock: tick n ends at grid_start + n / 60 s.
    Clock::time_point grid_start;
    int64_t tick = 0;
    bool grid_running = false;
    int border_checks = 0;             // passes left to look at the frame
    uint64_t last_poll_ms = 0;
    uint64_t last_show_ms = 0;
    float wheel_rest = 0;              // part of a notch a touchpad has turned
};

Window win;

// ---------------------------------------------------------------------------
// Painting and presenting

Content content_now()
{
    if (plat.mode == 0x03)
        return C_CONSOLE;
    if (plat.frame && plat.frame_w == PIC_W && plat.frame_h == PIC_H)
        return C_FRAME;
    if (plat.frame && plat.frame_w == 320 && plat.frame_h == 200)
        return C_BLANKER;
    return C_BLACK;
}

bool cursor_blink_on()
{
    return (SDL_GetTicks64() / BLINK_MS) % 2 == 0;
}

bool cursor_visible()
{
    return plat.cursor_on && plat.cur_x >= 0 && plat.cur_x < CON_COLS && plat.cur_y >= 0 && plat.cur_y < CON_ROWS;
}

FrameRect whole_frame()
{
    return FrameRect{0, 0, plat.frame_w, plat.frame_h};
}

void add_to_upload(const FrameRect& r)
{
    FrameRect& u = win.shown.to_upload;
    if (u.empty()) {
        u = r;
        return;
    }
    u = FrameRect{std::min(u.x0, r.x0), std::min(u.y0, r.y0), std::max(u.x1, r.x1), std::max(u.y1, r.y1)};
}

CellArea merged(const CellArea& a, const CellArea& b)
{
    if (a.empty())
        return b;
    return CellArea{std::min(a.col0, b.col0), std::min(a.row0, b.row0), std::max(a.col1, b.col1),
                    std::max(a.row1, b.row1)};
}

// Takes over the rows of the rectangle that differ from what the window
// shows; returns whether there were any.
bool take_frame_rows(const FrameRect& r)
{
    Shown& s = win.shown;
    const int w = plat.frame_w;
    const size_t n = static_cast<size_t>(r.x1 - r.x0);
    int top = r.y1, bottom = r.y0;
    for (int y = r.y0; y < r.y1; ++y) {
        const uint8_t* now = plat.frame + static_cast<size_t>(y) * w + r.x0;
        uint8_t* shown = s.frame.data() + static_cast<size_t>(y) * w + r.x0;
        if (std::memcmp(shown, now, n) != 0) {
            std::memcpy(shown, now, n);
            top = std::min(top, y);
            bottom = y + 1;
        }
    }
    if (top >= bottom)
        return false;
    add_to_upload(FrameRect{r.x0, top, r.x1, bottom});
    return true;
}

ConsoleView shown_console()
{
    const Shown& s = win.shown;
    return ConsoleView{s.cells, console_glyphs(), s.cur_x, s.cur_y, s.blink, s.attrs};
}

// Takes over the console's cells and the cursor's blink phase; only the
// cells that look different are painted again (`all`: every cell).
bool take_console_changes(bool all)
{
    Shown& s = win.shown;
    const bool blink = cursor_visible() && cursor_blink_on();
    const ConsoleView now{plat.console_glyph, console_glyphs(), plat.cur_x, plat.cur_y, blink, plat.console_attr};
    const CellArea area = all ? ALL_CELLS : console_changes(shown_console(), now);
    if (area.empty())
        return false;
    std::memcpy(s.cells, plat.console_glyph, sizeof s.cells);
    std::memcpy(s.attrs, plat.console_attr, sizeof s.attrs);
    s.cur_x = plat.cur_x;
    s.cur_y = plat.cur_y;
    s.blink = blink;
    s.to_paint = all ? ALL_CELLS : merged(s.to_paint, area);
    return true;
}

// Compares what the program shows now with what the window shows, and
// takes the new state over when they differ. Of the frame only the part
// the drawing operations marked is looked at (the blanker's frame, which
// nothing marks, is small and looked at whole).
bool take_changes(Content c)
{
    Shown& s = win.shown;
    const FrameRect marked = plat_take_frame_marks();
    bool changed = s.what != c;
    s.what = c;
    if (c == C_FRAME || c == C_BLANKER) {
        const size_t n = static_cast<size_t>(plat.frame_w) * plat.frame_h;
        if (std::memcmp(s.palette, plat.palette, sizeof s.palette) != 0) {
            std::memcpy(s.palette, plat.palette, sizeof s.palette);
            changed = true;
        }
        if (changed || s.frame.size() != n) {
            s.frame.assign(plat.frame, plat.frame + n);
            s.to_upload = whole_frame();
            return true;
        }
        const FrameRect r = c == C_BLANKER ? whole_frame() : marked;
        return !r.empty() && take_frame_rows(r);
    } else if (c == C_CONSOLE) {
        return take_console_changes(changed);
    }
    return changed;
}

// The picture's rectangle that a block of console cells covers.
FrameRect cells_rect(const CellArea& a)
{
    return FrameRect{a.col0 * CELL_W, CON_TOP + a.row0 * CELL_H, a.col1 * CELL_W, CON_TOP + a.row1 * CELL_H};
}

// The part of the picture to paint: what the frame lacks, the console's
// changed cells (with the bands when all of them changed), or all of any
// other content.
FrameRect part_to_paint(Content c)
{
    Shown& s = win.shown;
    FrameRect part = whole_frame();
    if (c == C_FRAME && !s.to_upload.empty())
        part = s.to_upload;
    if (c == C_CONSOLE && !s.to_paint.empty() &&
        !(s.to_paint.col0 == 0 && s.to_paint.row0 == 0 && s.to_paint.col1 == CON_COLS && s.to_paint.row1 == CON_ROWS))
        part = cells_rect(s.to_paint);
    return part;
}

// Paints what changed into the picture.
void upload(Content c)
{
    void* pixels = nullptr;
    int pitch_bytes = 0;
    const FrameRect part = part_to_paint(c);
    const CellArea cells = win.shown.to_paint;
    win.shown.to_upload = FrameRect{};
    win.shown.to_paint = CellArea{};
    const bool whole = part.x0 == 0 && part.y0 == 0 && part.x1 == PIC_W && part.y1 == PIC_H;
    SDL_Rect rect{part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0};
    if (SDL_LockTexture(win.texture, whole ? nullptr : &rect, &pixels, &pitch_bytes) != 0)
        return;
    uint32_t* out = static_cast<uint32_t*>(pixels);
    int pitch = pitch_bytes / 4;
    uint32_t lut[256];
    palette_lut(win.shown.palette, lut);
    switch (c) {
    case C_FRAME:
        paint_frame_part(win.shown.frame.data(), lut, out, pitch, rect.x, rect.y, rect.w, rect.h);
        break;
    case C_BLANKER: paint_blanker(win.shown.frame.data(), lut, out, pitch); break;
    case C_CONSOLE:
        if (whole)
            paint_console(shown_console(), out, pitch);
        else
            paint_console_cells(shown_console(), cells, out, pitch);
        break;
    case C_BLACK: paint_black(out, pitch); break;
    }
    SDL_UnlockTexture(win.texture);
}

void update_layout()
{
    int w = PIC_W, h = PIC_H;
    SDL_GetRendererOutputSize(win.renderer, &w, &h);
    win.place = place_picture(w, h);
    // The mouse speaks window coordinates, which differ from output pixels
    // on high-density displays.
    int ww = w, wh = h;
    SDL_GetWindowSize(win.window, &ww, &wh);
    Placement mp = place_picture(ww, wh);
    pointer_layout(win.pointer, mp.scale, mp.x, mp.y);
    win.need_present = true;
}

void present()
{
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    SDL_Rect dst{win.place.x, win.place.y, PIC_W * win.place.scale, PIC_H * win.place.scale};
    SDL_RenderCopy(win.renderer, win.texture, nullptr, &dst);
    SDL_RenderPresent(win.renderer);
    win.need_present = false;
}

void show_changes()
{
    Content c = content_now();
    if (take_changes(c)) {
        upload(c);
        win.need_present = true;
    }
    if (win.need_present)
        present();
}

// ---------------------------------------------------------------------------
// Events

int key_mods(uint16_t m)
{
    int mods = 0;
    if (m & KMOD_SHIFT)
        mods |= KM_SHIFT;
    if (m & KMOD_CTRL)
        mods |= KM_CTRL;
    if (m & KMOD_ALT)
        mods |= KM_ALT;
    if (m & KMOD_NUM)
        mods |= KM_NUM;
    return mods;
}

void toggle_fullscreen()
{
    bool full = SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(win.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    update_layout();
}

void key_down(const SDL_KeyboardEvent& k)
{
    win.text_use = TextUse::SWALLOW;
    if (k.keysym.sym == SDLK_RETURN && (k.keysym.mod & KMOD_ALT)) {
        if (!k.repeat)
            toggle_fullscreen();
        return;
    }
    char letter = (k.keysym.sym >= 'a' && k.keysym.sym <= 'z') ? static_cast<char>(k.keysym.sym) : 0;
    KeyPress p = keymap_press(k.keysym.scancode, letter, key_mods(k.keysym.mod));
    if (p.word != 0) {
        plat_push_key(p.word);
    } else if (p.wants_text) {
        win.text_use = TextUse::PAIR;
        win.text_scan = p.scan;
    }
}

// Typed text: the first character takes the scan code of the key press
// it belongs to; text from an input method comes without one.
void text_input(const char* utf8)
{
    if (win.text_use == TextUse::SWALLOW) {
        win.text_use = TextUse::FREE;
        return;
    }
    for (char ch : keymap_utf8_to_cp437(utf8)) {
        int scan = win.text_use == TextUse::PAIR ? win.text_scan : 0;
        plat_push_key(keymap_typed_word(scan, static_cast<uint8_t>(ch)));
        win.text_use = TextUse::FREE;
    }
    win.text_use = TextUse::FREE;
}

int button_bit(uint8_t b)
{
    switch (b) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    }
    return 0;
}

// A wheel turn, counted in whole notches (a touchpad turns in parts of one)
// and handed over with the pointer's place.
void wheel_turned(const SDL_MouseWheelEvent& w)
{
    float turn = w.preciseY;
    if (w.direction == SDL_MOUSEWHEEL_FLIPPED)
        turn = -turn;
    win.wheel_rest += turn;
    const int notches = static_cast<int>(win.wheel_rest);
    if (notches == 0)
        return;
    win.wheel_rest -= static_cast<float>(notches);
    int x = 0, y = 0;
    pointer_host_screen(win.pointer, x, y);
    plat_push_wheel(notches, x, y);
}

void window_event(const SDL_WindowEvent& w)
{
    switch (w.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
        update_layout();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
        win.need_present = true;
        break;
    case SDL_WINDOWEVENT_ENTER: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        pointer_enter(win.pointer, x, y);
        break;
    }
    case SDL_WINDOWEVENT_LEAVE:
        pointer_leave(win.pointer);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        pointer_release_all(win.pointer);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        plat_request_close();
        break;
    }
}

void handle_event(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT: plat_request_close(); break;
    case SDL_WINDOWEVENT: window_event(e.window); break;
    case SDL_KEYDOWN: key_down(e.key); break;
    case SDL_TEXTINPUT: text_input(e.text.text); break;
    case SDL_MOUSEMOTION:
        pointer_motion(win.pointer, e.motion.xrel, e.motion.yrel, e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        pointer_button(win.pointer, button_bit(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEWHEEL: wheel_turned(e.wheel); break;
    }
}

// Handles every queued event. A key press pairs only with text of the same
// batch, so a press that typed nothing does not lend its scan code later.
void drain_events()
{
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handle_event(e);
    win.text_use = TextUse::FREE;
}

// Sleeps `ns`, waking for host events (handled, and the window repainted
// when it was exposed). A close request does not cut the pass short: the
// program sees it at its next pass, and a loop that ignores it still keeps
// the 1/60 s rhythm instead of spinning.
void wait_handling_events(int64_t ns)
{
    auto until = Clock::now() + std::chrono::nanoseconds(ns);
    for (;;) {
        int64_t left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now()).count();
        if (left <= 0)
            return;
        // To the nearest millisecond: one wake-up per pass, and the grid
        // keeps the passes' average exact.
        int ms = static_cast<int>((left + 500000) / 1000000);
        if (ms == 0)
            return;
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, ms)) {
            handle_event(e);
            drain_events();
            if (win.need_present)
                present();
        }
    }
}

// ---------------------------------------------------------------------------
// Waiting for a program

// One round of waiting for a program: events handled, the picture shown
// (at most once a pass while its output flows), then, unless it is busy, a
// sleep in poll() on its fd that its output ends at once and that looks at
// the window's events every IO_LOOK_MS. (Waking the event wait from a
// watching thread instead goes through the library's wake-up message, which
// can hit a window the X server no longer knows and end the program.)
void sdl_wait_io(int fd, bool busy)
{
    drain_events();
    uint64_t now = SDL_GetTicks64();
    if (!busy || now - win.last_show_ms >= 1000 / TICKS_PER_S) {
        show_changes();
        win.last_show_ms = now;
    }
    uint16_t word;
    if (busy || plat.close_requested || plat_key_peek(word) || plat.wheel != 0)
        return;
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, IO_LOOK_MS);
    win.grid_running = false;
}

// ---------------------------------------------------------------------------
// The backend table

int default_scale()
{
    if (plat_options.scale > 0)
        return plat_options.scale;
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0)
        return 1;
    return fitting_scale(r.w, r.h);
}

void sdl_shutdown()
{
    if (win.texture)
        SDL_DestroyTexture(win.texture);
    if (win.renderer)
        SDL_DestroyRenderer(win.renderer);
    if (win.window)
        SDL_DestroyWindow(win.window);
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    win = Window{};
}

int init_failed(const char* what)
{
    std::fprintf(stderr, "qmanager: %s: %s\n", what, SDL_GetError());
    sdl_shutdown();
    return -1;
}

// Shrinks the window when its frame would push it off the usable area. The
// frame's size is known only once the window manager has framed the window,
// so the first passes look again until it is. Returns true when done.
bool fit_window_with_borders()
{
    if (plat_options.scale > 0 || (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN))
        return true;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_Rect r;
    if (SDL_GetWindowBordersSize(win.window, &top, &left, &bottom, &right) != 0 ||
        SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(win.window), &r) != 0)
        return true;                    // no window manager frames it
    if (top + left + bottom + right == 0)
        return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(win.window, &w, &h);
    int s = fitting_scale(r.w - left - right, r.h - top - bottom);
    if (PIC_W * s < w || PIC_H * s < h) {
        SDL_SetWindowSize(win.window, PIC_W * s, PIC_H * s);
        SDL_SetWindowPosition(win.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    return true;
}

// The renderer: the one the user names in SDL_RENDER_DRIVER, else SDL's own
// software renderer. The picture is 640x480 at an integer scale and only
// its changed parts are painted, which the CPU does as fast as it hands
// them to a GL driver; a GL driver would load its libraries and threads
// (tens of megabytes), and whether it draws with the graphics card or with
// the CPU cannot be known without making a context. The list of drivers
// says which exist without starting any.
int renderer_index()
{
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER))
        return -1;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, "software") == 0)
            return i;
    }
    return -1;
}

bool open_window(int scale, Uint32 flags)
{
    win.window = SDL_CreateWindow(plat.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  PIC_W * scale, PIC_H * scale, flags | SDL_WINDOW_HIDDEN);
    if (win.window)
        SDL_SetWindowMinimumSize(win.window, PIC_W, PIC_H);
    return win.window != nullptr;
}

bool create_renderer()
{
    win.renderer = SDL_CreateRenderer(win.window, renderer_index(), 0);
    if (!win.renderer)
        win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    return win.renderer != nullptr;
}

// Whether the host names a display to open a window on (or the user named
// the video driver to use).
bool display_named()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && value[0])
            return true;
    }
    return false;
}

int sdl_init()
{
    if (!display_named()) {
        std::fprintf(stderr, "qmanager: cannot open a window: no display (use --headless)\n");
        return -1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The software renderer draws into the window's own surface, not into
    // a GL texture standing in for it.
    if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER))
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return init_failed("cannot start the video system");
    int scale = default_scale();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (plat_options.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (!open_window(scale, flags))
        return init_failed("cannot open the window");
    if (!create_renderer())
        return init_failed("cannot draw in the window");
    SDL_ShowWindow(win.window);
    win.border_checks = BORDER_CHECKS;
    win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, PIC_W, PIC_H);
    if (!win.texture)
        return init_failed("cannot create the picture");
    SDL_SetTextureBlendMode(win.texture, SDL_BLENDMODE_NONE);   // opaque: a plain copy
    SDL_ShowCursor(plat.mode == 0x03 ? SDL_ENABLE : SDL_DISABLE);
    SDL_StartTextInput();
    update_layout();
    if (SDL_GetMouseFocus() == win.window) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        pointer_enter(win.pointer, x, y);
    }
    drain_events();
    show_changes();
    return 0;
}

void sdl_wait_retrace()
{
    drain_events();
    if (win.border_checks > 0 && (fit_window_with_borders() || --win.border_checks == 0))
        win.border_checks = 0;
    show_changes();
    auto now = Clock::now();
    if (!win.grid_running) {
        win.grid_start = now;
        win.tick = 0;
        win.grid_running = true;
    }
    ++win.tick;
    auto deadline = win.grid_start + std::chrono::nanoseconds(win.tick * NS_PER_S / TICKS_PER_S);
    if (now - deadline > std::chrono::nanoseconds(LATE_TICKS * NS_PER_S / TICKS_PER_S)) {
        // Far behind (the program was busy): this pass ends now, and the
        // grid starts again from here.
        win.grid_start = now;
        win.tick = 0;
        return;
    }
    wait_handling_events(std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count());
}

MouseReport sdl_read_mouse() { return pointer_read(win.pointer); }

void sdl_mouse_position(int x, int y) { pointer_program_position(win.pointer, x, y); }

// Blocks in event waits of at most 100 ms, keeping the console (and its
// blinking cursor) up to date, until a key is queued or input has ended.
void sdl_wait_for_key()
{
    for (;;) {
        drain_events();
        show_changes();
        uint16_t word;
        if (plat.close_requested || plat_key_peek(word))
            break;
        int to_blink = BLINK_MS - static_cast<int>(SDL_GetTicks64() % BLINK_MS);
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, std::min(100, to_blink + 1)))
            handle_event(e);
    }
    win.grid_running = false;
}

// A command busy between its own retrace waits still polls the keyboard:
// at most once a pass, handle the host's events (so Esc can arrive and the
// window answers) and show what the command has drawn so far.
void sdl_poll()
{
    uint64_t now = SDL_GetTicks64();
    if (now - win.last_poll_ms < 1000 / TICKS_PER_S)
        return;
    win.last_poll_ms = now;
    drain_events();
    show_changes();
}

bool sdl_mouse_present() { return true; }

int sdl_video_memory_kb() { return 4096; }

bool sdl_mode_supported(int mode) { return mode == 0x101 || mode == 0x13 || mode == 0x03; }

// The host cursor shows over the text console, which has no pointer; back
// in graphics the program's pointer starts where the host cursor is.
void sdl_mode_changed(int mode)
{
    if (win.window)
        SDL_ShowCursor(mode == 0x03 ? SDL_ENABLE : SDL_DISABLE);
    if (mode != 0x03)
        win.pointer.warp_pending = true;
    win.shown.what = -1;
}

bool sdl_frame_visible()
{
    return win.window &&
           (SDL_GetWindowFlags(win.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

void sdl_set_title(const char* utf8)
{
    if (win.window)
        SDL_SetWindowTitle(win.window, utf8);
}

}  // namespace

const Backend sdl_backend = {
    "sdl",
    sdl_init,
    sdl_shutdown,
    sdl_wait_retrace,
    sdl_read_mouse,
    sdl_mouse_position,
    sdl_wait_for_key,
    sdl_mouse_present,
    sdl_video_memory_kb,
    sdl_mode_supported,
    sdl_mode_changed,
    sdl_poll,
    sdl_wait_io,
    nullptr,
    sdl_frame_visible,
    sdl_set_title,
};
