// qmdata3.dat: the screen blanker's picture. A still frame (no value of the
// spreading band 23..54 touches the animated area, so it never changes) holds
// the animated area, rows 10..189 and columns 20..299. In it the program's
// name, written in the spreading band, sets the first fires, and four comets
// (a burning head line over a cooling tail) are broken wave fronts: their
// free ends curl into spirals, which keep the animation going for good.
#include <cstdint>
#include <string_view>

#include "pictures/pictures.h"

namespace {

constexpr int W = 320, H = 200;
constexpr Rect ANIMATED{20, 10, 280, 180};
constexpr uint8_t FRAME_COLOURS[10] = {238, 232, 224, 214, 204, 196, 204, 214, 224, 232};
constexpr uint8_t EDGE = 70;  // outside the spreading band: the frame never changes

// A fixed sequence, so every build draws the same picture.
uint32_t next_random(uint32_t& state)
{
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
}

void still_frame(Canvas& c)
{
    // Bands of cooled colours, darkest at the outer edge.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int dx = x < ANIMATED.x ? ANIMATED.x - 1 - x : x > ANIMATED.right() ? x - ANIMATED.right() - 1 : -1;
            int dy = y < ANIMATED.y ? ANIMATED.y - 1 - y : y > ANIMATED.bottom() ? y - ANIMATED.bottom() - 1 : -1;
            int d = dx > dy ? dx : dy;
            if (d < 0)
                continue;
            int band = d * 10 / (x < ANIMATED.x || x > ANIMATED.right() ? 20 : 10);
            plot(c, x, y, FRAME_COLOURS[9 - (band > 9 ? 9 : band)]);
        }
    ring(c, {ANIMATED.x - 1, ANIMATED.y - 1, ANIMATED.w + 2, ANIMATED.h + 2}, EDGE, EDGE);
    std::string_view name = "QUENZOR MANAGER";
    caption(c, (W - caption_width(name)) / 2, ANIMATED.bottom() + 1, name, 60);
}

void first_fires(Canvas& c)
{
    // The name, three times the font's size, in the spreading band.
    std::string_view name = "Quenzor";
    Canvas letters(caption_width(name) + 1, 12, 0);
    caption(letters, 0, 0, name, 1);
    int scale = 3;
    int x0 = ANIMATED.x + (ANIMATED.w - letters.w * scale) / 2, y0 = ANIMATED.y + 60;
    for (int y = 0; y < letters.h; ++y)
        for (int x = 0; x < letters.w; ++x)
            if (letters.at(x, y))
                fill(c, {x0 + x * scale, y0 + y * scale, scale, scale}, static_cast<uint8_t>(23 + (x + y) % 32));
    // Comets: a head of three burning rows over a tail cooling towards the
    // values that may not yet catch fire again.
    static const int heads[4][2] = {{44, 34}, {218, 30}, {60, 142}, {200, 146}};
    for (auto [hx, hy] : heads)
        for (int x = hx; x < hx + 48; ++x) {
            for (int k = 0; k < 3; ++k)
                plot(c, x, hy + k, static_cast<uint8_t>(30 + k * 8));
            for (int k = 3; k < 14; ++k)
                plot(c, x, hy + k, static_cast<uint8_t>(196 - (k - 3) * 12));
        }
    // Scattered sparks over the dark field.
    uint32_t state = 1996;
    for (int i = 0; i < 300; ++i) {
        int x = ANIMATED.x + static_cast<int>(next_random(state) % ANIMATED.w);
        int y = ANIMATED.y + static_cast<int>(next_random(state) % ANIMATED.h);
        if (c.at(x, y) == 0)
            plot(c, x, y, static_cast<uint8_t>(1 + next_random(state) % 20));
    }
}

}  // namespace

Canvas draw_blanker_picture()
{
    Canvas c(W, H, 0);
    still_frame(c);
    first_fires(c);
    return c;
}
