// The palette entries a colour preset recomputes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/presets.h"
#include "platform/platform.h"
#include "screen/picture.h"

namespace {

int conv(int v) { return static_cast<int>(v * 4.047619048); }

TEST(Presets, GradientsSinglesAndUntouchedEntries)
{
    Preset p{};
    const uint8_t values[24] = {0, 10, 20, 63, 50, 40, 40, 40, 40, 10, 20, 30,
                                5, 6, 7, 1, 2, 3, 60, 61, 62, 63, 63, 63};
    std::memcpy(p.values, values, 24);
    uint8_t pal[768];
    std::memset(pal, 0xAB, sizeof pal);
    compute_preset_palette(p, pal);
    auto rgb = [&](int e, int k) { return int(pal[e * 3 + k]); };
    // Colours 1 and 2: the ends of the 23-entry gradient.
    EXPECT_EQ(rgb(25, 0), conv(0));
    EXPECT_EQ(rgb(25, 1), conv(10));
    EXPECT_EQ(rgb(47, 0), conv(63));
    EXPECT_EQ(rgb(47, 2), conv(40));
    for (int e = 26; e <= 47; e++)
        EXPECT_GE(rgb(e, 0), rgb(e - 1, 0)) << e;
    // Colour 3 (40,40,40) brightens to 63 (68 cut at 63).
    EXPECT_EQ(rgb(9, 0), conv(40));
    EXPECT_EQ(rgb(15, 0), conv(63));
    // Colour 4 (10,20,30) brightens to (17,34,51) in four steps.
    EXPECT_EQ(rgb(16, 2), conv(30));
    EXPECT_EQ(rgb(20, 2), conv(51));
    // Single entries, no limit at 63 needed.
    EXPECT_EQ(rgb(23, 0), conv(5));
    EXPECT_EQ(rgb(8, 2), conv(3));
    EXPECT_EQ(rgb(24, 1), conv(61));
    EXPECT_EQ(rgb(21, 0), conv(63));
    // Everything else keeps the picture's colours.
    for (int e : {0, 7, 22, 48, 51, 55, 255})
        EXPECT_EQ(rgb(e, 0), 0xAB) << e;
}

// The derived entries for hand-computed cases: 6-bit values scaled by
// 4.047619048 and cut, gradients with single-precision steps plus 0.3 cut,
// and the 1.7 brightening cut and limited to 63.
TEST(Presets, DerivedEntriesTable)
{
    struct Colour {
        int n;
        uint8_t r, g, b;
    };
    struct Expect {
        int first, last;    // palette entries that all show (r, g, b)
        int r, g, b;
    };
    struct Case {
        const char* what;
        std::vector<Colour> colours;   // colours not listed are (0, 0, 0)
        std::vector<Expect> expect;
    };
    const Case cases[] = {
        {"colour 1 equal to colour 2", {{1, 20, 40, 63}, {2, 20, 40, 63}}, {{25, 47, 80, 161, 255}}},
        {"one step apart changes where the 0.3 tips it",
         {{1, 10, 10, 10}, {2, 11, 11, 11}},
         {{25, 40, 40, 40, 40}, {41, 47, 44, 44, 44}}},
        {"the whole range from 0 to 63",
         {{1, 0, 0, 0}, {2, 63, 63, 63}},
         {{25, 25, 0, 0, 0}, {26, 26, 12, 12, 12}, {36, 36, 125, 125, 125}, {47, 47, 255, 255, 255}}},
        {"40 brightens to 63, not 68",
         {{3, 40, 40, 40}, {4, 40, 40, 40}},
         {{9, 9, 161, 161, 161}, {10, 10, 178, 178, 178}, {12, 12, 206, 206, 206},
          {14, 14, 238, 238, 238}, {15, 15, 255, 255, 255}, {16, 16, 161, 161, 161},
          {17, 17, 186, 186, 186}, {18, 18, 206, 206, 206}, {19, 19, 230, 230, 230},
          {20, 20, 255, 255, 255}}},
        {"brightening below the limit",
         {{3, 10, 10, 10}, {4, 20, 20, 20}},
         {{9, 9, 40, 40, 40}, {10, 10, 44, 44, 44}, {15, 15, 68, 68, 68}, {16, 16, 80, 80, 80},
          {17, 17, 93, 93, 93}, {18, 18, 109, 109, 109}, {19, 19, 121, 121, 121},
          {20, 20, 137, 137, 137}}},
        {"each component at the ends of its slider",
         {{3, 63, 0, 63}, {4, 0, 63, 0}, {5, 0, 63, 0}, {6, 63, 0, 63}, {7, 63, 63, 63}, {8, 0, 0, 0}},
         {{9, 15, 255, 0, 255}, {16, 20, 0, 255, 0}, {23, 23, 0, 255, 0}, {8, 8, 255, 0, 255},
          {24, 24, 255, 255, 255}, {21, 21, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        Preset p{};
        for (const Colour& col : c.colours) {
            p.values[3 * (col.n - 1)] = col.r;
            p.values[3 * (col.n - 1) + 1] = col.g;
            p.values[3 * (col.n - 1) + 2] = col.b;
        }
        uint8_t pal[768] = {};
        compute_preset_palette(p, pal);
        for (const Expect& e : c.expect)
            for (int entry = e.first; entry <= e.last; entry++) {
                EXPECT_EQ(pal[entry * 3], e.r) << c.what << ", entry " << entry;
                EXPECT_EQ(pal[entry * 3 + 1], e.g) << c.what << ", entry " << entry;
                EXPECT_EQ(pal[entry * 3 + 2], e.b) << c.what << ", entry " << entry;
            }
    }
}

// apply_preset changes the palette in force, not only the program's copy.
TEST(Presets, ApplyLoadsThePalette)
{
    std::memset(Palette, 7, sizeof Palette);
    Preset p{};
    p.values[21] = 63;      // colour 8 red
    apply_preset(p);
    EXPECT_EQ(plat_palette()[21 * 3], 255);
    EXPECT_EQ(plat_palette()[0], 7);
    EXPECT_EQ(0, std::memcmp(plat_palette(), Palette, 768));
}

} // namespace
