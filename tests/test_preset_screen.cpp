// The colour preset dialog: the sliders recolour the screen while they
// move and stop at the ends of their tracks, another preset and Cancel,
// undo, and what OK and a failed write leave in the file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <span>
#include <string>

#include "config/presets.h"
#include "test_config_screen_fixture.h"

namespace fs = std::filesystem;

namespace {

int preset_value(int k, int j) { return (k * 7 + j * 3) % 60 + 1; }

// The preset block as the writer writes it, so an unchanged save gives the
// same bytes.
std::string preset_block(int cur)
{
    std::string s = "cur_preset=" + std::to_string(cur) + ";\n";
    for (int k = 1; k <= 8; k++) {
        s += "preset" + std::to_string(k) + ":";
        for (int j = 0; j < 24; j++)
            s += std::to_string(preset_value(k, j)) + ",";
        s += "\n";
    }
    return s + "\n";
}

const std::string HEAD = std::string("; colours\n") + NO_PROGRAMS;

// Centres of the buttons; knobs by value.
std::string click_preset(int k)
{
    return "click " + std::to_string(256 + 42 * ((k - 1) % 4)) + " " +
           std::to_string(k <= 4 ? 169 : 185) + "\n";
}
std::string click_item(int i)
{
    return "click " + std::to_string(i % 2 ? 258 : 306) + " " + std::to_string(208 + 18 * ((i - 1) / 2)) +
           "\n";
}
const int KNOB_X[3] = {344, 362, 380};
// Drags the knob of component k (value v) to the screen row y; a
// screenshot named `during` is taken before the button goes up.
std::string drag(int k, int v, int y, const std::string& during = "")
{
    const std::string x = std::to_string(KNOB_X[k]);
    return "goto " + x + " " + std::to_string(270 - v + 3) + "\nwait 1\ndown left\nwait 1\ngoto " + x +
           " " + std::to_string(y) + "\nwait 2\n" + (during.empty() ? "" : "screenshot " + during + "\n") +
           "up\nwait 1\n";
}
const char* const UNDO_CURRENT = "click 258 285\n";
const char* const UNDO_ALL = "click 306 285\n";
const char* const OK = "click 269 308\n";
const char* const CANCEL = "click 369 308\n";

struct PresetScreen : ConfigScreen {
    void start(int cur)
    {
        write_file(cfg(), HEAD + preset_block(cur));
        ASSERT_EQ(read_presets(std::span<Preset, 8>(presets), cur_preset), 1);
        ASSERT_EQ(cur_preset, cur);
        apply_preset(presets[cur_preset - 1]);
    }
    int run(const std::string& lines)
    {
        script(lines);
        return preset_screen();
    }
    static int conv(int v) { return static_cast<int>(v * 4.047619048); }
};

TEST_F(PresetScreen, SlidersRecolourLiveAndStopAtTheirEnds)
{
    start(2);
    // Red of colour 1 above the top of its track, green below the bottom.
    const std::string s = drag(0, preset_value(2, 0), 100, "live.pcx") +
                          drag(1, preset_value(2, 1), 470) + OK;
    EXPECT_EQ(run(s), 1);
    Picture live = shot("live.pcx");
    EXPECT_EQ(live.palette[25 * 3], 255);
    EXPECT_EQ(live.palette[25 * 3 + 1], conv(preset_value(2, 1)));
    // The knob stands at the top of the track.
    EXPECT_NE(live.at(344, 209), 0);
    EXPECT_EQ(live.at(344, 240), 0);

    Preset p[8];
    int32_t cur = 0;
    ASSERT_EQ(read_presets(std::span<Preset, 8>(p), cur), 1);
    EXPECT_EQ(cur, 2);
    EXPECT_EQ(p[1].values[0], 63);
    EXPECT_EQ(p[1].values[1], 0);
    for (int j = 2; j < 24; j++)
        EXPECT_EQ(p[1].values[j], preset_value(2, j)) << j;
    EXPECT_EQ(p[0].values[0], preset_value(1, 0));
    // The palette in force keeps the new colours.
    EXPECT_EQ(plat_palette()[25 * 3], 255);
    EXPECT_EQ(plat_palette()[25 * 3 + 1], 0);
    EXPECT_EQ(presets[1].values[0], 63);
}

TEST_F(PresetScreen, SlidersFollowTheSelectedItem)
{
    start(1);
    // Item 8 (palette entry 21), blue to the top.
    EXPECT_EQ(run(click_item(8) + drag(2, preset_value(1, 23), 150) + OK), 1);
    Preset p[8];
    int32_t cur = 0;
    ASSERT_EQ(read_presets(std::span<Preset, 8>(p), cur), 1);
    EXPECT_EQ(p[0].values[23], 63);
    EXPECT_EQ(p[0].values[0], preset_value(1, 0));
    EXPECT_EQ(plat_palette()[21 * 3 + 2], 255);
}

TEST_F(PresetScreen, AnotherPresetThenCancelPutsEverythingBack)
{
    start(2);
    const std::string before = read_file(cfg());
    uint8_t palette_before[768];
    std::memcpy(palette_before, plat_palette(), 768);
    const std::vector<uint8_t> frame_before = frame();

    const std::string ways[] = {CANCEL, "click 100 100 right\n", "key esc\n"};
    for (const std::string& way : ways) {
        EXPECT_EQ(run(click_preset(5) + "screenshot five.pcx\n" + drag(0, preset_value(5, 0), 260) + way),
                  1) << way;
        EXPECT_EQ(shot("five.pcx").palette[23 * 3], conv(preset_value(5, 12))) << way;
        EXPECT_EQ(cur_preset, 2) << way;
        EXPECT_EQ(0, std::memcmp(plat_palette(), palette_before, 768)) << way;
        EXPECT_EQ(frame(), frame_before) << way;
        EXPECT_EQ(read_file(cfg()), before) << way;
    }
}

TEST_F(PresetScreen, OkWithAnotherPresetMakesItCurrent)
{
    start(2);
    EXPECT_EQ(run(click_preset(7) + OK), 1);
    EXPECT_EQ(cur_preset, 7);
    EXPECT_EQ(plat_palette()[8 * 3], conv(preset_value(7, 15)));
    EXPECT_EQ(read_file(cfg()), HEAD + preset_block(7));
}

TEST_F(PresetScreen, UndoCurrentAndUndoAll)
{
    start(2);
    // Preset 2 and preset 3 edited; undo brings back only preset 3.
    EXPECT_EQ(run(drag(0, preset_value(2, 0), 100) + click_preset(3) + drag(0, preset_value(3, 0), 100) +
                  UNDO_CURRENT + OK),
              1);
    Preset p[8];
    int32_t cur = 0;
    ASSERT_EQ(read_presets(std::span<Preset, 8>(p), cur), 1);
    EXPECT_EQ(cur, 3);
    EXPECT_EQ(p[1].values[0], 63);
    EXPECT_EQ(p[2].values[0], preset_value(3, 0));

    // Undo all after editing several presets gives the state read at opening.
    start(2);
    EXPECT_EQ(run(drag(0, preset_value(2, 0), 100) + click_preset(3) + click_item(4) +
                  drag(1, preset_value(3, 10), 400) + UNDO_ALL + OK),
              1);
    EXPECT_EQ(read_file(cfg()), HEAD + preset_block(3));
    EXPECT_EQ(plat_palette()[16 * 3 + 1], conv(preset_value(3, 10)));
}

TEST_F(PresetScreen, FailedWriteKeepsTheFileAndTheChoice)
{
    start(2);
    const std::string before = read_file(cfg());
    fs::create_directory(dir.file("qmanager.tmp"));
    EXPECT_EQ(run(click_preset(4) + drag(0, preset_value(4, 0), 100) + OK), 3);
    EXPECT_EQ(read_file(cfg()), before);
    EXPECT_EQ(cur_preset, 4);
    EXPECT_EQ(presets[3].values[0], 63);
    EXPECT_EQ(plat_palette()[25 * 3], 255);
}

TEST_F(PresetScreen, MissingFileLeavesTheScreen)
{
    const std::vector<uint8_t> frame_before = frame();
    EXPECT_EQ(run("wait 1\n"), 2);
    EXPECT_EQ(frame(), frame_before);
}

} // namespace
