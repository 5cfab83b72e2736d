#include "pictures/palette.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

// Colour 1 dark shade, 2 light shade, 3 active title, 4 inactive title,
// 5 desk, 6 lines and marks, 7 selection, 8 panel paper.
const PresetColours kDefaultPreset1 = {
    {26, 28, 33, 60, 61, 63, 20, 26, 36, 24, 26, 30, 44, 46, 52, 14, 16, 22, 42, 48, 60, 54, 55, 58}};

bool read_preset_lines(const std::string& path, PresetColours out[8])
{
    std::ifstream f(path);
    if (!f)
        return false;
    std::string line;
    while (std::getline(f, line)) {
        if (line.size() < 8 || line.compare(0, 6, "preset") != 0 || line[7] != ':' || line[6] < '1' ||
            line[6] > '8')
            continue;
        PresetColours p = out[line[6] - '1'];
        std::size_t pos = 8;
        int n = 0;
        for (; n < 24; ++n) {
            std::size_t comma = line.find(',', pos);
            if (comma == std::string::npos)
                break;
            p.values[n] = static_cast<uint8_t>(std::atoi(line.substr(pos, comma - pos).c_str()));
            pos = comma + 1;
        }
        if (n == 24)
            out[line[6] - '1'] = p;
    }
    return true;
}

namespace {

uint8_t conv(int v) { return static_cast<uint8_t>(static_cast<int>(v * 4.047619048)); }

void set_rgb(Palette& pal, int index, int r, int g, int b)
{
    pal[index * 3] = static_cast<uint8_t>(r);
    pal[index * 3 + 1] = static_cast<uint8_t>(g);
    pal[index * 3 + 2] = static_cast<uint8_t>(b);
}

// Entries first..first+steps from `from` to `to` (6-bit colours), in the
// single-precision arithmetic of the program.
void gradient(Palette& pal, int first, int steps, const int from[3], const int to[3], float factor)
{
    for (int t = 0; t <= steps; ++t) {
        int rgb[3];
        for (int k = 0; k < 3; ++k) {
            float step = static_cast<float>(to[k] - from[k]) * factor;
            int v = static_cast<int>(from[k] + t * step + 0.3);
            rgb[k] = conv(std::min(v, 63));
        }
        set_rgb(pal, first + t, rgb[0], rgb[1], rgb[2]);
    }
}

void brightened(const int c[3], int out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = std::min(static_cast<int>(c[k] * 1.7), 63);
}

}  // namespace

void apply_preset_colours(Palette& pal, const PresetColours& preset)
{
    int col[8][3];
    for (int n = 0; n < 8; ++n)
        for (int k = 0; k < 3; ++k)
            col[n][k] = preset.values[n * 3 + k];
    gradient(pal, SHADE_DARKEST, 22, col[0], col[1], 0.045454547f);
    int bright[3];
    brightened(col[3], bright);
    gradient(pal, IDLE_FIRST, 4, col[3], bright, 0.25f);
    brightened(col[2], bright);
    gradient(pal, TITLE_FIRST, 6, col[2], bright, 0.16666667f);
    set_rgb(pal, DESK, conv(col[4][0]), conv(col[4][1]), conv(col[4][2]));
    set_rgb(pal, LINES, conv(col[5][0]), conv(col[5][1]), conv(col[5][2]));
    set_rgb(pal, SELECT_PAPER, conv(col[6][0]), conv(col[6][1]), conv(col[6][2]));
    set_rgb(pal, PANEL_PAPER, conv(col[7][0]), conv(col[7][1]), conv(col[7][2]));
}

Palette main_palette(const PresetColours& preset1)
{
    Palette pal{};
    set_rgb(pal, FIELD, 252, 252, 250);
    set_rgb(pal, WHITE, 255, 255, 255);
    set_rgb(pal, BLACK, 0, 0, 0);
    set_rgb(pal, GREY, 96, 96, 104);
    set_rgb(pal, 4, 192, 192, 192);
    set_rgb(pal, DIALOG_EDGE, 16, 16, 24);
    set_rgb(pal, 6, 255, 255, 192);
    set_rgb(pal, CURRENT_DRIVE, 156, 0, 0);   // 4.5:1 or better on every preset's selection paper
    set_rgb(pal, INK, 0, 0, 0);
    apply_preset_colours(pal, preset1);

    // 48..63: the highlight colours of the panels, dark enough to read at
    // 4.5:1 or better on both the panel paper and the selection paper of
    // the shipped first preset.
    static const uint8_t text_colours[16][3] = {
        {0, 0, 0},    {0, 0, 128},  {0, 92, 0},   {0, 0, 176},  {0, 72, 72},   {128, 0, 128},
        {108, 68, 0}, {160, 0, 0},  {0, 88, 88},  {76, 76, 84}, {0, 78, 142},  {132, 52, 0},
        {72, 0, 168}, {0, 90, 45},  {80, 80, 0},  {154, 0, 90}};
    for (int i = 0; i < 16; ++i)
        set_rgb(pal, 48 + i, text_colours[i][0], text_colours[i][1], text_colours[i][2]);

    // 64..243: a 6x6x5 colour cube; 244..255: greys.
    int i = 64;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 5; ++b)
                set_rgb(pal, i++, r * 51, g * 51, b * 255 / 4);
    for (int k = 0; k < 12; ++k)
        set_rgb(pal, 244 + k, k * 255 / 11, k * 255 / 11, k * 255 / 11);
    return pal;
}

Palette blanker_palette()
{
    // Value 0 is a dead cell (black); seeds 1..22 glow up from dark red;
    // 23..54, the cells that spread, burn yellow to white; the rest cools
    // through orange, red and violet to deep blue and back to black at 255.
    struct Stop {
        int at, r, g, b;
    };
    static const Stop stops[] = {
        {0, 0, 0, 0},       {1, 40, 0, 0},      {22, 200, 40, 0},   {23, 255, 140, 0},
        {38, 255, 240, 80}, {54, 255, 255, 230}, {55, 255, 220, 90}, {90, 240, 120, 0},
        {130, 180, 20, 40}, {170, 90, 0, 110},  {210, 20, 10, 120}, {240, 4, 2, 50},
        {255, 0, 0, 0}};
    Palette pal{};
    for (std::size_t s = 0; s + 1 < std::size(stops); ++s) {
        const Stop& a = stops[s];
        const Stop& b = stops[s + 1];
        for (int v = a.at; v <= b.at; ++v) {
            double f = b.at == a.at ? 0.0 : static_cast<double>(v - a.at) / (b.at - a.at);
            set_rgb(pal, v, static_cast<int>(std::lround(a.r + (b.r - a.r) * f)),
                    static_cast<int>(std::lround(a.g + (b.g - a.g) * f)),
                    static_cast<int>(std::lround(a.b + (b.b - a.b) * f)));
        }
    }
    return pal;
}
