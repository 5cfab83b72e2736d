// The file commands in process: the real pictures, a headless screen, drive
// C: and drive D: on two temporary trees, and panels read from them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>

#include "app/main_loop.h"
#include "config/settings.h"
#include "dos/drive_table.h"
#include "panels/panel.h"
#include "platform/backend.h"
#include "dos/dos.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "support/qm_test.h"
#include "test_dos_fixture.h"

struct FileOpsTest : ::testing::Test {
    DosTree c;                          // drive C:
    std::string d_root;                 // drive D:
    std::vector<uint8_t> main_pic = std::vector<uint8_t>(SCREEN_BYTES, 0);
    std::vector<uint8_t> box_pic = std::vector<uint8_t>(SCREEN_BYTES, 0);
    std::vector<uint8_t> work = std::vector<uint8_t>(WORK_BUFFER_BYTES, 0);
    std::vector<uint8_t> strip = std::vector<uint8_t>(SCREEN_W * 48, 0);
    uint8_t palette[768] = {};

    FileOpsTest()
    {
        plat_options = PlatformOptions{};
        plat_options.headless = true;
        screen_connect_platform();
        plat_init();
        headless_set_script("", "");
        plat.close_requested = false;
        discard_keys();
        load_picture(main_pic.data(), palette, std::string(QM_BIN_DIR) + "/qmdata1.dat", PICTURE_640);
        load_picture(box_pic.data(), palette, std::string(QM_BIN_DIR) + "/qmdata2.dat", PICTURE_640);
        MainPicture = main_pic.data();
        BoxPicture = box_pic.data();
        work_buffer = work.data();
        text_strip = strip.data();
        settings = Settings{};
        settings.win_long_names = 1;
        allocate_listings(settings.max_dir_size);
        active_panel = 1;
        status_timer = idle_passes = double_click_timer = quit_requested = 0;
        mouse_x = 320;
        mouse_y = 240;
        mouse_buttons = 0;
        pointer_hidden = 1;
        vesa_set_mode(0x101);
        show_picture(MainPicture);

        std::string pattern = testing::TempDir() + "qmdosdXXXXXX";
        char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        d_root = pattern;
        EXPECT_EQ(dos_map_drive("D=" + d_root), 0);
        change_drive('C');
    }
    ~FileOpsTest() override
    {
        discard_keys();
        headless_set_script("", "");
        plat.close_requested = false;
        plat_shutdown();
        settings = Settings{};
        MainPicture = BoxPicture = work_buffer = text_strip = nullptr;
        for (Panel& p : panels)
            p = Panel{};
        active_panel = 0;
        std::error_code ec;
        for (auto& e : std::filesystem::recursive_directory_iterator(d_root, ec))
            if (e.is_directory(ec) && !e.is_symlink(ec))
                chmod(e.path().c_str(), 0755);
        std::filesystem::remove_all(d_root, ec);
    }

    // Files on drive D: by path below its root.
    std::string d(const std::string& rel) const { return d_root + "/" + rel; }
    void d_file(const std::string& rel, const std::string& data = "") const
    {
        std::filesystem::path p(d(rel));
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << data;
    }
    bool d_exists(const std::string& rel) const
    {
        struct stat st;
        return lstat(d(rel).c_str(), &st) == 0;
    }
    std::string d_read(const std::string& rel) const
    {
        std::ifstream in(d(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Shows a DOS directory in a panel (1 left, 2 right).
    static void show(int side, const std::string& dos_path)
    {
        panels[side].path = dos_path;
        load_panel(side);
    }
    // Index of the entry whose name field is `name` (as the panel shows it), or -1.
    static int find(int side, const std::string& name)
    {
        const Panel& p = panels[side];
        for (int i = 0; i < p.entry_count; i++)
            if (entry_name(p.entries[i]) == name)
                return i;
        return -1;
    }
    // Selects entries of a panel by their shown names.
    static void select(int side, std::initializer_list<std::string> names)
    {
        for (const std::string& n : names) {
            int i = find(side, n);
            ASSERT_GE(i, 0) << n;
            char& k = panels[side].entries[i].text[ENTRY_KIND];
            k = static_cast<char>(k == 'D' ? 'd' : k == 'F' ? 'f' : k);
        }
    }
    // The field texts of an entry.
    static std::string size_field(int side, const std::string& name)
    {
        int i = find(side, name);
        return i < 0 ? std::string("?") : std::string(panels[side].entries[i].text + ENTRY_SIZE, 9);
    }
    static std::string attr_field(int side, const std::string& name)
    {
        int i = find(side, name);
        return i < 0 ? std::string("?") : std::string(panels[side].entries[i].text + ENTRY_ATTR, 5);
    }
    // Keys waiting for the command (BIOS words).
    static void keys(std::initializer_list<uint16_t> words)
    {
        for (uint16_t w : words)
            plat_push_key(w);
    }
    // Script lines that run from the next retrace on (clicks in dialogs).
    // The script goes on idling afterwards: once it ends, every key poll reads
    // Escape (the window counts as closed).
    static void script(const std::string& text)
    {
        headless_set_script(text + "wait 1000\n", testing::TempDir());
        plat.close_requested = false;
    }

    // Script lines typing text one key at a time, two passes apart: the
    // long-name editor drops keys that arrive while it redraws.
    static std::string slow_keys(const std::string& text)
    {
        std::string s;
        for (char ch : text)
            s += ch == ' ' ? std::string("key space\nwait 2\n")
                           : std::string("key char ") + ch + "\nwait 2\n";
        return s;
    }
    static std::string backspaces(int n)
    {
        std::string s;
        for (int i = 0; i < n; i++)
            s += "key backspace\nwait 2\n";
        return s;
    }
    // Fresh panels: what was selected is forgotten.
    static void reread(int side) { load_panel(side); }

    static Picture frame()
    {
        Picture p;
        p.width = SCREEN_W;
        p.height = SCREEN_H;
        p.pixels.assign(screen, screen + SCREEN_BYTES);
        return p;
    }
    static std::string status() { return status_text(frame()); }
};

constexpr uint16_t KEY_ESC = 0x011B;
constexpr uint16_t KEY_ENTER = 0x1C0D;
constexpr uint16_t KEY_A = 0x1E61;
constexpr uint16_t KEY_BACKSPACE = 0x0E08;
