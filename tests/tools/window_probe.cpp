// Manual probe of the window backend: shows a test picture in a mode, runs
// the 1/60 s clock for a while, prints the keys and mouse reports it gets,
// and measures start-up, pass timing, CPU use and memory.
//
// Build (after building qmcore):
//   g++ -std=c++20 -O2 -Isrc -I. tests/tools/window_probe.cpp build/libqmcore.a
//       $(pkg-config --cflags --libs sdl2) -o build/window_probe
// (until the font is linked in, add a .cpp that defines qm_font8x12 to see
// the console's glyphs)
// Run:  xvfb-run -s "-screen 0 1920x1080x24" build/window_probe [options]
//   --mode 101|13|03   what to show (101)
//   --seconds N        run time (10)
//   --animate          change the picture every pass (default: static)
//   --scale N, --fullscreen
//   --idle-after N     passes before the CPU measurement starts (60)
//   --wait-keys N      first wait for N keys with plat_key_wait (CPU measured)
//   --busy S           first act as a busy command for S seconds: no retrace
//                      waits, only keyboard polls (keys must still arrive)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "screen/screen.h"

namespace {

double cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double now_s()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv)
{
    int mode = 0x101, seconds = 10, idle_after = 60;
    bool animate = false;
    int wait_keys = 0;
    double busy = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&] { return i + 1 < argc ? argv[++i] : "0"; };
        if (a == "--mode") {
            std::string m = next();
            mode = m == "13" ? 0x13 : m == "03" ? 0x03 : 0x101;
        } else if (a == "--seconds") {
            seconds = std::atoi(next());
        } else if (a == "--animate") {
            animate = true;
        } else if (a == "--scale") {
            plat_options.scale = std::atoi(next());
        } else if (a == "--fullscreen") {
            plat_options.fullscreen = true;
        } else if (a == "--busy") {
            busy = std::atof(next());
        } else if (a == "--wait-keys") {
            wait_keys = std::atoi(next());
        } else if (a == "--idle-after") {
            idle_after = std::atoi(next());
        }
    }

    // Palette: a grey ramp with a few pure colours.
    uint8_t pal[768];
    for (int i = 0; i < 256; ++i)
        pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = uint8_t(i);
    pal[3 * 1] = 255, pal[3 * 1 + 1] = 0, pal[3 * 1 + 2] = 0;
    pal[3 * 2] = 0, pal[3 * 2 + 1] = 255, pal[3 * 2 + 2] = 0;
    pal[3 * 3] = 0, pal[3 * 3 + 1] = 0, pal[3 * 3 + 2] = 255;
    plat_set_palette(pal);

    int w = mode == 0x13 ? 320 : 640, h = mode == 0x13 ? 200 : 480;
    std::vector<uint8_t> frame(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            frame[size_t(y) * w + x] = uint8_t(x == 0 || y == 0 || x == w - 1 || y == h - 1 ? 1
                                               : (x / 40 + y / 40) % 2 ? 2 + (x * 4 / w)
                                                                       : uint8_t(x ^ y));

    double t0 = now_s();
    screen_connect_platform();
    if (plat_init() != 0) {
        std::fprintf(stderr, "probe: plat_init failed\n");
        return 1;
    }
    plat_set_mode(mode);
    if (mode != 0x03)
        plat_set_frame(frame.data(), w, h);
    else
        plat_console_write("Quenzor Manager v1.3 console probe\r\nPress any key...");
    plat_wait_retrace();
    double t_first = now_s() - t0;
    std::printf("probe: first pass shown after %.1f ms\n", t_first * 1000);

    for (double b0 = now_s(); now_s() - b0 < busy && !plat_close_requested();) {
        uint16_t k;
        if (plat_key_peek(k)) {
            plat_key_take();
            std::printf("probe: key 0x%04X while busy\n", k);
        }
        if (mode != 0x03)
            frame[size_t(std::rand() % h) * w + size_t(std::rand() % w)] ^= 0x55;
    }
    for (int i = 0; i < wait_keys; ++i) {
        double c0 = cpu_seconds(), w0 = now_s();
        uint16_t k = plat_key_wait();
        double wall = now_s() - w0;
        std::printf("probe: waited key 0x%04X after %.2f s, CPU %.2f%% of one core\n", k, wall,
                    100 * (cpu_seconds() - c0) / wall);
        if (k == 0)
            break;
        char line[64];
        std::snprintf(line, sizeof line, "\r\nkey %04X ", k);
        plat_console_write(line);
    }
    t0 = now_s();

    long passes = 0;
    double cpu0 = 0, wall0 = 0, worst = 0, prev = now_s();
    int mouse_x = 0, mouse_y = 0;
    while (!plat_close_requested() && now_s() - t0 < seconds) {
        MouseReport m = plat_read_mouse();
        if (m.warp) {
            mouse_x = m.x, mouse_y = m.y;
        } else {
            mouse_x = std::max(0, std::min(639, mouse_x + m.dx / 3));
            mouse_y = std::max(0, std::min(479, mouse_y + m.dy / 3));
        }
        plat_mouse_position(mouse_x, mouse_y);
        if (m.dx || m.dy || m.warp || m.buttons)
            std::printf("probe: mouse dx %d dy %d buttons %d warp %d -> (%d,%d)\n", m.dx, m.dy,
                        m.buttons, m.warp, mouse_x, mouse_y);
        uint16_t k;
        while (plat_key_peek(k)) {
            plat_key_take();
            std::printf("probe: key 0x%04X\n", k);
        }
        if (animate && mode != 0x03)
            frame[size_t(passes % h) * w + size_t(passes % w)] ^= 0x55;
        plat_wait_retrace();
        ++passes;
        double t = now_s();
        if (passes > 2)
            worst = std::max(worst, t - prev);
        prev = t;
        if (passes == idle_after) {
            cpu0 = cpu_seconds();
            wall0 = t;
        }
    }
    double wall = now_s() - wall0, cpu = cpu_seconds() - cpu0;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("probe: %ld passes in %.2f s (%.2f per s), longest pass %.2f ms\n", passes,
                now_s() - t0, passes / (now_s() - t0), worst * 1000);
    if (passes > idle_after)
        std::printf("probe: CPU %.2f%% of one core over %.1f s after pass %d\n", 100 * cpu / wall,
                    wall, idle_after);
    std::printf("probe: peak RSS %ld KB\n", u.ru_maxrss);
    plat_shutdown();
    return 0;
}
