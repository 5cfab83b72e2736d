// The screen blanker: the 320x200 picture of qmdata3.dat animated by a
// cellular rule until the mouse moves or a key is pressed. Shift-F8 runs it
// in a counting mode that stops after 201 frames and reports the frame rate.
//
// Pacing: the normal run computes a frame only when the window can show it
// and shows it at the next retrace, at most one frame every second refresh;
// it reads the mouse and the keys at every refresh. The counting mode
// computes frames back to back, which is what it measures; the window shows
// what it can of them.
#include "tools/blanker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "tools/commands.h"

BlankerRunFacts blanker_last_run;

static void* allocate_with_malloc(size_t bytes) { return std::malloc(bytes); }
void* (*blanker_allocate)(size_t bytes) = allocate_with_malloc;

namespace {

uint8_t mode13_screen[BLANKER_PIXELS];
int text_col = 0, text_row = 0;
constexpr int TEXT_COLS = BLANKER_W / 8;
constexpr int TEXT_ROWS = BLANKER_H / 12;

// The normal run shows a new frame every second retrace (30 a second): the
// fire creeps at an easy pace, and the window's cost of showing a changed
// frame, which a window drawn by the CPU pays in full, is halved.
constexpr int BLANKER_PASSES_PER_FRAME = 2;

// Not reseeded between runs.
BlankerRandom random_numbers;

struct FreeBuffer {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeBuffer>;

Buffer allocate(size_t bytes)
{
    return Buffer(static_cast<uint8_t*>(blanker_allocate(bytes)));
}

// Additions for a cell below the threshold by its number of active
// neighbours: a random part (divisor, 0 = none) and a fixed part.
constexpr int CREEP_DIVISOR[9] = {2048, 8192, 4096, 4096, 8192, 0, 0, 0, 0};
constexpr int CREEP_STEP[9] = {2, 4, 3, 0, 1, 1, 2, 3, 4};

}  // namespace

int blanker_phase_limit(float angle)
{
    return static_cast<int>((std::sin(static_cast<double>(angle)) + 1.0) * 25768.0);
}

// The rule at the cell (x, y) of a 320x200 picture.
static inline void rule_at(uint8_t* picture, int x, int y, int threshold, int limit,
                           BlankerRandom& random)
{
    uint8_t* const cell = picture + y * BLANKER_W + x;
    const uint8_t* const above = cell - BLANKER_W;
    const uint8_t* const below = cell + BLANKER_W;
    const int n = blanker_active(above[-1]) + blanker_active(above[0]) + blanker_active(above[1]) +
                  blanker_active(cell[-1]) + blanker_active(cell[1]) + blanker_active(below[-1]) +
                  blanker_active(below[0]) + blanker_active(below[1]);
    const int c = *cell;
    if (c > 0 && c < threshold) {
        int add = CREEP_STEP[n];
        if (CREEP_DIVISOR[n] != 0)
            add += random.next() / CREEP_DIVISOR[n];
        *cell = static_cast<uint8_t>(c + add);
    } else if (c == 0) {
        if (n > 1) {
            *cell = static_cast<uint8_t>(random.next() / 4500 + 1);
            // The active neighbours count on; the still frame stays as drawn.
            for (int ny = std::max(y - 1, BLANKER_TOP); ny <= std::min(y + 1, BLANKER_BOTTOM); ny++)
                for (int nx = std::max(x - 1, BLANKER_LEFT); nx <= std::min(x + 1, BLANKER_RIGHT); nx++) {
                    uint8_t& v = picture[ny * BLANKER_W + nx];
                    if ((nx != x || ny != y) && blanker_active(v))
                        ++v;
                }
        }
    } else if (random.next() > limit) {
        *cell = static_cast<uint8_t>(c + 1);
    }
}

void blanker_cell(uint8_t* picture, int x, int y, int threshold, int limit, BlankerRandom& random)
{
    rule_at(picture, x, y, threshold, limit, random);
}

void blanker_frame(uint8_t* picture, float& angle, BlankerRandom& random)
{
    angle = static_cast<float>(angle + 0.05);
    const int limit = blanker_phase_limit(angle);
    const int threshold = blanker_threshold(random.next());
    for (int y = BLANKER_TOP; y <= BLANKER_BOTTOM; y++) {
        for (int x = BLANKER_LEFT; x <= BLANKER_RIGHT; x++)
            rule_at(picture, x, y, threshold, limit, random);
    }
}

int load_blanker_picture(uint8_t* picture, uint8_t* palette, const std::string& path)
{
    return load_picture(picture, palette, path, PICTURE_320) == 0 ? 0 : 1;
}

void set_blanker_palette(const uint8_t* palette)
{
    uint8_t dac[BLANKER_PALETTE_BYTES];
    std::memcpy(dac, palette, sizeof dac);
    dac[255 * 3] = dac[255 * 3 + 1] = dac[255 * 3 + 2] = 0;
    plat_set_palette(dac);
}

void set_video_mode(int mode)
{
    plat_set_mode(mode);
    if (mode == 0x13) {
        std::memset(mode13_screen, 0, sizeof mode13_screen);
        text_col = text_row = 0;
        plat_set_frame(mode13_screen, BLANKER_W, BLANKER_H);
    }
}

uint8_t* blanker_screen() { return mode13_screen; }

// ---------------------------------------------------------------------------
// Text on the 320x200 screen, in the glyphs of the main picture's font.

static int brightest_colour(const uint8_t* palette)
{
    int best = 0, best_sum = -1;
    for (int i = 0; i < 255; i++) {
        int sum = palette[i * 3] + palette[i * 3 + 1] + palette[i * 3 + 2];
        if (sum > best_sum) {
            best_sum = sum;
            best = i;
        }
    }
    return best;
}

static void next_text_row()
{
    text_col = 0;
    if (++text_row < TEXT_ROWS)
        return;
    std::memmove(mode13_screen, mode13_screen + 12 * BLANKER_W,
                 (TEXT_ROWS - 1) * 12 * BLANKER_W);
    std::memset(mode13_screen + (TEXT_ROWS - 1) * 12 * BLANKER_W, 255,
                (BLANKER_H - (TEXT_ROWS - 1) * 12) * BLANKER_W);
    text_row = TEXT_ROWS - 1;
}

static void put_glyph(char c, int ink)
{
    uint8_t cell[12 * SCREEN_W];
    const char one[2] = {c, 0};
    render_text_row(0, one, cell);
    for (int r = 0; r < 12; r++)
        for (int col = 0; col < 8; col++)
            mode13_screen[(text_row * 12 + r) * BLANKER_W + text_col * 8 + col] =
                static_cast<uint8_t>(cell[r * SCREEN_W + col] == FONT_PAPER ? 255 : ink);
}

void blanker_print(const char* text, const uint8_t* palette)
{
    const int ink = brightest_colour(palette);
    for (const char* p = text; *p; p++) {
        if (*p == '\n') {
            next_text_row();
            continue;
        }
        if (text_col == TEXT_COLS)
            next_text_row();
        put_glyph(*p, ink);
        text_col++;
    }
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// The run

static void report_frame_rate(int frames, uint64_t t0, uint64_t t1, const uint8_t* palette)
{
    const double seconds = static_cast<double>(t1 - t0) * 0.001;
    char line[80];
    std::snprintf(line, sizeof line, "%d frames => %f seconds\n", frames, seconds);
    blanker_print(line, palette);
    std::snprintf(line, sizeof line, "Frames/sec=%f \n", seconds > 0 ? frames / seconds : 0.0);
    blanker_print(line, palette);
    blanker_print("Press any key...\n", palette);
}

int run_blanker(const char* program_dir, int counting)
{
    blanker_last_run = BlankerRunFacts{};
    read_mouse(mouse_x, mouse_y, mouse_buttons);
    const int32_t start_x = mouse_x, start_y = mouse_y;
    Buffer palette = allocate(BLANKER_PALETTE_BYTES);
    Buffer picture = allocate(BLANKER_PIXELS);
    if (!palette || !picture)
        return 1;
    if (load_blanker_picture(picture.get(), palette.get(), std::string(program_dir) + "qmdata3.dat") != 0)
        return 2;

    set_video_mode(0x13);
    set_blanker_palette(palette.get());
    const uint64_t t0 = plat_ticks_ms();
    discard_keys();

    float angle = 3.0f;
    int counter = 0;
    for (int pass = 0;; pass = (pass + 1) % BLANKER_PASSES_PER_FRAME) {
        read_mouse(mouse_x, mouse_y, mouse_buttons);
        if (mouse_x != start_x || mouse_y != start_y)
            break;
        if (counting || (pass == 0 && plat_frame_visible())) {
            blanker_frame(picture.get(), angle, random_numbers);
            std::memcpy(mode13_screen, picture.get(), BLANKER_PIXELS);
            blanker_last_run.frames_drawn++;
        }
        if (!counting)
            wait_retrace();
        if (bios_key_peek())
            break;
        if (counting) {
            if (counter == BLANKER_FRAME_LIMIT)
                break;
            counter++;
        }
    }
    const uint64_t t1 = plat_ticks_ms();

    if (counting) {
        blanker_last_run.frames_reported = counter;
        report_frame_rate(counter, t0, t1, palette.get());
        plat_key_wait();
    }
    return 0;
}
