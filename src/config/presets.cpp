/*
 * Turns a preset's eight 6-bit colour triples into 8-bit palette entries: colours 1 and 2 make a
 * 23-entry ramp, colours 3 and 4 each ramp up to a brightened copy of themselves, and colours 5 to
 * 8 fill single entries; apply_preset then loads the result.
 */
#include "config/presets.h"

#include "screen/picture.h"

namespace {

// Scales 0..63 to 0..255 by truncation: 63 gives 255, 32 gives 129.
constexpr double SIX_TO_EIGHT = 4.047619048;

uint8_t conv(int v)
{
    return static_cast<uint8_t>(static_cast<int>(v * SIX_TO_EIGHT));
}

int brighten(int c)
{
    int v = static_cast<int>(c * 1.7);
    return v > 63 ? 63 : v;
}

// Entries first..first+steps get the gradient from a to b (6-bit triples).
void gradient(const int a[3], const int b[3], float step_factor, int steps, int first,
              uint8_t* palette)
{
    for (int k = 0; k < 3; k++) {
        float step = static_cast<float>(b[k] - a[k]) * step_factor;
        for (int t = 0; t <= steps; t++) {
            // The 0.3 nudges the truncation; with a=10, b=20, factor 0.25, t=1 gives 12.8, stored
            // as 12.
            int v = static_cast<int>(a[k] + t * step + 0.3);
            if (v > 63)
                v = 63;
            palette[(first + t) * 3 + k] = conv(v);
        }
    }
}

void colour(const Preset& p, int n, int out[3])
{
    for (int k = 0; k < 3; k++)
        out[k] = p.values[3 * (n - 1) + k];
}

} // namespace

void compute_preset_palette(const Preset& p, uint8_t* palette)
{
    int c1[3], c2[3], c3[3], c4[3], b3[3], b4[3];
    colour(p, 1, c1);
    colour(p, 2, c2);
    colour(p, 3, c3);
    colour(p, 4, c4);
    for (int k = 0; k < 3; k++) {
        b3[k] = brighten(c3[k]);
        b4[k] = brighten(c4[k]);
    }
    // Each factor is 1/steps, so the last entry of each ramp lands on b.
    gradient(c1, c2, 0.045454547f, 22, 25, palette);
    gradient(c4, b4, 0.25f, 4, 16, palette);
    gradient(c3, b3, 0.16666667f, 6, 9, palette);
    const struct {
        int colour, entry;
    } singles[] = {{5, 23}, {6, 8}, {7, 24}, {8, 21}};
    for (auto s : singles)
        for (int k = 0; k < 3; k++)
            palette[s.entry * 3 + k] = conv(p.values[3 * (s.colour - 1) + k]);
}

void apply_preset(const Preset& p)
{
    compute_preset_palette(p, Palette);
    set_palette(Palette);
}
