// The palette entries a colour preset recomputes.
#include <gtest/gtest.h>

#include <cstring>

#include "config/presets.h"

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

} // namespace
