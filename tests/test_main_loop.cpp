// The main loop's rhythm: status line timing, one key per pass, button
// states, the blanker countdown.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/main_loop.h"
#include "config/settings.h"
#include "panels/panel.h"
#include "platform/backend.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

struct LoopTest : ::testing::Test {
    std::vector<uint8_t> main_pic = std::vector<uint8_t>(SCREEN_BYTES, 21);
    std::vector<uint8_t> box_pic = std::vector<uint8_t>(SCREEN_BYTES, 3);
    std::vector<uint8_t> work = std::vector<uint8_t>(WORK_BUFFER_BYTES, 0);
    std::vector<uint8_t> strip = std::vector<uint8_t>(SCREEN_W * 48, 0);

    void SetUp() override
    {
        plat_options = PlatformOptions{};
        plat_options.headless = true;
        screen_connect_platform();
        plat_init();
        headless_set_script("", "");
        // Every glyph but the blank inks its top-left pixel.
        for (int code = 33; code < 240; code++) {
            int k = code - 30;
            main_pic[(FONT_Y + (k / 30) * 12) * SCREEN_W + FONT_X + (k % 30) * 8] = 99;
        }
        MainPicture = main_pic.data();
        BoxPicture = box_pic.data();
        work_buffer = work.data();
        text_strip = strip.data();
        settings = Settings{};
        allocate_listings(10);
        active_panel = 1;
        status_timer = idle_passes = double_click_timer = quit_requested = 0;
        smooth_mouse = 1;
        vesa_set_mode(0x101);
        std::memset(screen, 5, sizeof screen);
    }
    void TearDown() override
    {
        headless_set_script("", "");
        plat.close_requested = false;
        plat_shutdown();
        MainPicture = BoxPicture = work_buffer = text_strip = nullptr;
    }
    bool status_strip_is_paper() const
    {
        for (int y = 1; y < 16; y++)
            for (int x = 18; x < 593; x++)
                if (screen[y * SCREEN_W + x] != PAPER)
                    return false;
        return true;
    }
    bool status_has_ink() const
    {
        for (int y = 3; y < 15; y++)
            for (int x = 23; x < 593; x++)
                if (screen[y * SCREEN_W + x] == INK)
                    return true;
        return false;
    }
    void run(int n)
    {
        for (int i = 0; i < n; i++)
            main_loop_pass();
    }
};

TEST_F(LoopTest, StatusLineClearsAtDelayAndShowsReadyFiftyLater)
{
    status_show("Hello");
    status_timer = 0;
    run(220);
    EXPECT_TRUE(status_has_ink());
    run(1);                     // the pass that finds status_timer == 220
    EXPECT_TRUE(status_strip_is_paper());
    run(49);
    EXPECT_TRUE(status_strip_is_paper());
    run(1);
    EXPECT_TRUE(status_has_ink());
    EXPECT_EQ(status_timer, 271);
}

TEST_F(LoopTest, OnlyOneKeyActsPerPass)
{
    plat_push_key(0x5A00);      // Shift-F7 toggles smooth mouse
    plat_push_key(0x5A00);
    run(1);
    EXPECT_EQ(smooth_mouse, 0);
    run(1);
    EXPECT_EQ(smooth_mouse, 0); // the second key was discarded
    uint16_t w;
    EXPECT_FALSE(plat_key_peek(w));
}

TEST_F(LoopTest, ButtonStatesOnTheExitButton)
{
    headless_set_script("goto 10 465\ndown both\nwait 5\n", "");
    run(4);
    EXPECT_TRUE(main_loop_pass());      // both buttons: nothing
    headless_set_script("down left\nwait 5\n", "");
    run(1);
    EXPECT_FALSE(main_loop_pass());     // left on the exit button ends the loop
}

TEST_F(LoopTest, F8CountdownAndMotionCancel)
{
    settings.blank_time = 1;
    headless_set_script("key f8\nwait 3\n", "");
    run(1);                             // the script puts F8 in the queue
    run(1);                             // this pass takes it
    EXPECT_EQ(idle_passes, 60 - 3 + 1);
    headless_set_script("key f8\nmove 30 0\nwait 3\n", "");
    run(2);
    run(1);
    EXPECT_LT(idle_passes, 5);          // the motion reset the idle count
}

TEST_F(LoopTest, MainGadgetsCoverTheirButtons)
{
    // Every rectangle of the main screen with its code, as the buttons lie.
    const Gadget expected[] = {
        {41, 2, 49, 292, 306},   {42, 337, 49, 292, 306}, {26, 305, 326, 30, 57},  {47, 305, 144, 30, 23},
        {48, 305, 244, 30, 23},  {27, 305, 167, 30, 77},  {28, 305, 37, 30, 20},   {29, 305, 57, 30, 20},
        {45, 305, 77, 30, 20},   {46, 305, 97, 30, 20},   {30, 264, 17, 41, 20},   {32, 0, 0, 17, 17},
        {33, 294, 37, 11, 10},   {34, 294, 345, 11, 10},  {35, 0, 17, 264, 20},    {36, 336, 17, 264, 20},
        {37, 599, 17, 41, 20},   {39, 629, 37, 11, 10},   {40, 629, 345, 11, 10},  {43, 296, 49, 7, 294},
        {44, 631, 49, 7, 294},   {1, 0, 384, 127, 18},    {2, 0, 403, 127, 18},    {3, 0, 422, 127, 18},
        {4, 0, 441, 127, 18},    {5, 0, 460, 127, 18},    {6, 128, 384, 127, 18},  {7, 128, 403, 127, 18},
        {8, 128, 422, 127, 18},  {9, 128, 441, 127, 18},  {10, 128, 460, 127, 18}, {11, 256, 384, 101, 18},
        {50, 358, 384, 26, 18},  {12, 256, 403, 127, 18}, {13, 256, 422, 127, 18}, {14, 256, 441, 127, 18},
        {15, 256, 460, 127, 18}, {16, 384, 384, 127, 18}, {17, 384, 403, 127, 18}, {18, 384, 422, 127, 18},
        {19, 384, 441, 127, 18}, {20, 384, 460, 127, 18}, {21, 512, 384, 128, 18}, {22, 512, 403, 128, 18},
        {23, 512, 422, 128, 18}, {24, 512, 441, 128, 18}, {25, 512, 460, 128, 18}, {49, 594, 0, 46, 17},
    };
    for (const Gadget& g : expected) {
        const int right = g.x + g.width - 1, bottom = g.y + g.height - 1;
        // Column 599 belongs to the right title bar, not to the re-read button.
        const int left = g.code == 37 ? g.x + 1 : g.x;
        EXPECT_EQ(hit_test(main_gadgets, left, g.y), g.code) << g.code;
        EXPECT_EQ(hit_test(main_gadgets, right, bottom), g.code) << g.code;
        if (g.x + g.width < SCREEN_W) {
            EXPECT_NE(hit_test(main_gadgets, right + 1, bottom), g.code) << g.code;
        }
    }
    EXPECT_EQ(hit_test(main_gadgets, 599, 20), 36);
    EXPECT_EQ(hit_test(main_gadgets, 335, 20), 0);
    EXPECT_EQ(hit_test(main_gadgets, 357, 390), 0);   // the gap between copy and copy as
    int n = 0;
    while (main_gadgets[n].code != GADGET_END)
        n++;
    EXPECT_EQ(n, static_cast<int>(std::size(expected)));
}

TEST_F(LoopTest, TypingDoesNotHoldOffTheBlanker)
{
    run(1);                             // the loop notes where the pointer is
    headless_set_script("type abcdef\n", "");
    int before = idle_passes;
    run(8);
    EXPECT_EQ(idle_passes, before + 8);
}

// The largest delays the configuration can give, and counters that have
// run as long as they can: passes go on without overflowing anything.
TEST_F(LoopTest, CountersAtTheirLargestValues)
{
    settings.status_delay = INT32_MAX;
    settings.blank_time = INT32_MAX;
    clamp_settings(settings);
    run(1);                             // the loop notes where the pointer is
    status_timer = INT32_MAX - 1;
    idle_passes = INT32_MAX - 1;
    run(3);
    EXPECT_EQ(status_timer, INT32_MAX);
    EXPECT_EQ(idle_passes, INT32_MAX);
    headless_set_script("key f8\nwait 3\n", "");
    run(2);
    EXPECT_EQ(idle_passes, BLANK_TIME_MAX * 60 - 3 + 1);
}

// The window's title follows the active panel from pass to pass.
TEST_F(LoopTest, WindowTitleFollowsTheActivePanel)
{
    panels[1].path = "C:\\LEFT";
    panels[2].path = "D:\\RIGHT";
    run(1);
    EXPECT_EQ(plat.title, "C:\\LEFT - qmanager");
    active_panel = 2;
    run(1);
    EXPECT_EQ(plat.title, "D:\\RIGHT - qmanager");
    panels[1] = panels[2] = Panel{};
}

} // namespace
