// The options screens in the test process: a headless screen showing the
// real pictures, a configuration folder of its own, and scripts that drive
// the dialogs. Screenshots land in the folder and are read back as text.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/settings.h"
#include "platform/backend.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "support/qm_test.h"

struct ConfigScreen : ::testing::Test {
    TempDir dir;
    std::vector<uint8_t> main_pic = std::vector<uint8_t>(SCREEN_BYTES, 0);
    std::vector<uint8_t> box_pic = std::vector<uint8_t>(SCREEN_BYTES, 0);
    std::vector<uint8_t> work = std::vector<uint8_t>(WORK_BUFFER_BYTES, 0);
    std::vector<uint8_t> strip = std::vector<uint8_t>(SCREEN_W * 48, 0);
    uint16_t (*saved_key_wait)() = config_key_wait;

    ConfigScreen()
    {
        plat_options = PlatformOptions{};
        plat_options.headless = true;
        screen_connect_platform();
        plat_init();
        headless_set_script("", "");
        plat.close_requested = false;
        uint8_t unused[768];
        EXPECT_EQ(load_picture(main_pic.data(), Palette, std::string(QM_BIN_DIR) + "/qmdata1.dat",
                               PICTURE_640), 0);
        EXPECT_EQ(load_picture(box_pic.data(), unused, std::string(QM_BIN_DIR) + "/qmdata2.dat",
                               PICTURE_640), 0);
        MainPicture = main_pic.data();
        BoxPicture = box_pic.data();
        work_buffer = work.data();
        text_strip = strip.data();
        settings = Settings{};
        config_dir = dir.path + "/";
        config_key_wait = plat_key_wait;
        status_timer = idle_passes = double_click_timer = quit_requested = 0;
        mouse_x = mouse_y = mouse_buttons = 0;
        pointer_hidden = 1;
        pointer_shape = 1;
        vesa_set_mode(0x101);
        set_palette(Palette);
        show_picture(MainPicture);
    }
    ~ConfigScreen() override
    {
        headless_set_script("", "");
        plat.close_requested = false;
        plat_shutdown();
        settings = Settings{};
        config_dir.clear();
        config_key_wait = saved_key_wait;
        pointer_shape = 1;
        MainPicture = BoxPicture = work_buffer = text_strip = nullptr;
    }

    std::string cfg() const { return dir.file("QMANAGER.CFG"); }
    // Runs the script's lines from the next retrace on (the pointer starts
    // in a corner where it covers nothing the tests read).
    void script(const std::string& text)
    {
        headless_set_script("goto 620 470\n" + text, dir.path);
        plat.close_requested = false;
    }
    Picture shot(const std::string& name)
    {
        Picture p;
        EXPECT_TRUE(read_picture(dir.file(name), 640, 480, p)) << name;
        return p;
    }
    // The frame as it is now.
    static std::vector<uint8_t> frame() { return std::vector<uint8_t>(screen, screen + SCREEN_BYTES); }
};

// Every program "none", so the reader checks nothing and waits for no key.
inline const char* const NO_PROGRAMS =
    "PKUNZIP=\"none\"\nPKZIP=\"none\"\nP_ARJ=\"none\"\nP_RAR=\"none\"\nP_LHA=\"none\"\n"
    "HEX_EDIT=\"none\"\nTEXT_EDIT=\"none\"\nRELABEL=\"none\"\nFORMAT=\"none\"\nSHELL=\"none\"\n";
