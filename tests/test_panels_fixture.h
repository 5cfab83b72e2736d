// A headless screen with stand-in pictures for the panel tests: every glyph
// but the blank inks its top-left pixel with colour 99, so drawn text shows
// where its cells are.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/main_loop.h"
#include "config/settings.h"
#include "launch/open.h"
#include "panels/commands.h"
#include "panels/panel.h"
#include "platform/backend.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

struct PanelScreen : ::testing::Test {
    std::vector<uint8_t> main_pic = std::vector<uint8_t>(SCREEN_BYTES, 21);
    std::vector<uint8_t> box_pic = std::vector<uint8_t>(SCREEN_BYTES, 3);
    std::vector<uint8_t> work = std::vector<uint8_t>(WORK_BUFFER_BYTES, 0);
    std::vector<uint8_t> strip = std::vector<uint8_t>(SCREEN_W * 48, 0);

    PanelScreen()
    {
        plat_options = PlatformOptions{};
        plat_options.headless = true;
        screen_connect_platform();
        plat_init();
        open_entry_action = open_panel_entry;
        headless_set_script("", "");
        plat.close_requested = false;
        for (int code = 33; code < 240; code++) {
            int k = code - 30;
            main_pic[(FONT_Y + (k / 30) * 12) * SCREEN_W + FONT_X + (k % 30) * 8] = 99;
        }
        MainPicture = main_pic.data();
        BoxPicture = box_pic.data();
        work_buffer = work.data();
        text_strip = strip.data();
        settings = Settings{};
        allocate_listings(settings.max_dir_size);
        active_panel = 1;
        status_timer = idle_passes = double_click_timer = quit_requested = 0;
        mouse_x = mouse_y = mouse_buttons = 0;
        pointer_hidden = 1;
        vesa_set_mode(0x101);
        std::memset(screen, 5, sizeof screen);
    }
    ~PanelScreen() override
    {
        headless_set_script("", "");
        plat.close_requested = false;
        plat_shutdown();
        settings = Settings{};
        MainPicture = BoxPicture = work_buffer = text_strip = nullptr;
        for (Panel& p : panels)
            p = Panel{};
        active_panel = 0;
    }
    // Runs the script lines from the next retrace on.
    static void script(const std::string& text) { headless_set_script(text, testing::TempDir()); }

    static uint8_t at(int x, int y) { return screen[y * SCREEN_W + x]; }
    // Cells of the status line that carry a glyph.
    static int status_ink_cells()
    {
        int n = 0;
        for (int c = 0; c < 71; c++)
            n += at(23 + c * 8, 3) == INK;
        return n;
    }
    // Whether cell `c` of a text line at (x, y) holds a glyph drawn in `ink`.
    static bool cell_inked(int x, int y, int c, int ink) { return at(x + c * 8, y) == ink; }
};
