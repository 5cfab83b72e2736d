// QMANAGER.CFG: where it lives, the reader, the two writers, the preset
// reader, and the text helpers other parts use to compare keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "config/settings.h"

// Directory of the configuration file, ending in '/'. Empty: program_dir
// (or, before start-up set that, the platform's program directory).
extern std::string config_dir;

// The configuration directory followed by `name`.
std::string config_file_path(std::string_view name);
// The configuration file in use: "QMANAGER.CFG", or "qmanager.cfg" when only
// that one exists. Writers replace the same file the reader read.
std::string config_file_name();

// 0 when the first n characters of text and key are equal ignoring letter
// case, 1 at the first difference. A text that ends early does not match a
// longer key; two texts that end together match.
int prefix_matches(std::string_view text, std::string_view key, size_t n);
// The integer after the first '=' of the line (up to a ';'), converted like
// atoi: leading blanks, optional sign, digits; no digits give 0.
int key_value(std::string_view line);

// Fills `settings` from the file, prints its progress and checks the
// programs. 0 read, 1 cannot be opened, 2 not enough memory; on 1 and 2
// nothing has changed.
int read_config();
// The same into another record (a reload can keep the old one on failure).
int read_config_into(Settings& s);

// The key wait after the program check's hint; tests replace it.
extern uint16_t (*config_key_wait)();

// 1 when a configured program can be found: a host or DOS path must open
// for reading; a bare name (no '/', '\\' or ':') must be a program in the
// program directory or on PATH.
int program_exists(std::string_view path);

// The defaults start-up installs when the file cannot be read.
void install_defaults(Settings& s);

// The values the settings editor saves, with its start values.
struct EditorValues {
    int32_t xspeed = 127;
    int32_t yspeed = 127;
    char date_bchar = '/';
    int32_t max_dir_size = 3000;
    int32_t double_click_time = 16;
    int32_t ask_delete = 1;
    int32_t status_delay = 220;
    int32_t show_copy_progress = 1;
    int32_t attrib_check_shape = 1;
    int32_t tab_size = 8;
    int32_t quick = 0;
    int32_t system = 0;
    int32_t unconditional = 1;
    int32_t check_bad_clusters = 0;
    int32_t win_long_names = 1;
    int32_t smooth_scroll = 1;
    int32_t blank_time = 120;
    int32_t mouse_shape = 1;
};

// Writers: 1 the file was replaced, 2 it cannot be read, 3 the new file
// cannot be written completely (the old file then stays as it was).
int rewrite_settings(const EditorValues& v);
int write_presets(std::span<const Preset, 8> p, int32_t cur);
// 1 read (presets the file does not set keep their values), 2 cannot open.
int read_presets(std::span<Preset, 8> p, int32_t& cur);
