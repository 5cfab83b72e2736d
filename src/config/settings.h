// The one settings record of the program, filled from QMANAGER.CFG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A type table as the reader builds it: a 0 byte, entries each ended by a 0
// byte, then the end byte 0xFF. Entries never contain 0x00 or 0xFF bytes.
using TypeTable = std::vector<uint8_t>;

struct Settings {
    // Program paths ("" until set, "none" = not installed).
    std::string PKUNZIP, PKZIP, P_ARJ, P_RAR, P_LHA;
    std::string HEX_EDIT, TEXT_EDIT, RELABEL, FORMAT, SHELL;

    TypeTable FileTypeTable{0, 0xFF};    // extension, action, extension, action ...
    TypeTable ViewTypeList{0, 0xFF};     // extensions of the View command
    TypeTable PlayTypeList{0, 0xFF};     // extensions of the Play command
    TypeTable HighlightTable{0, 0xFF};   // NORMAL=n, DIRECTORIES=n, STRUCTURES=n, ext=n ...
    size_t highlight_types = 0;          // offset into HighlightTable where extension entries begin

    uint8_t NORMAL = 22;
    uint8_t DIRECTORIES = 51;
    uint8_t STRUCTURES = 55;

    char date_bchar = '/';
    int32_t max_dir_size = 3000;
    int32_t double_click_time = 16;
    int32_t ask_delete = 1;
    int32_t ask_overwrite = 1;
    int32_t status_delay = 220;
    int32_t show_copy_progress = 1;
    int32_t attrib_check_shape = 1;
    int32_t tab_size = 8;
    int32_t quick = 0;
    int32_t system = 0;
    int32_t unconditional = 1;
    int32_t check_bad_clusters = 0;
    int32_t win_long_names = 0;
    int32_t smooth_scroll = 1;
    int32_t xspeed = 102;
    int32_t yspeed = 102;
    int32_t mouse_shape = 1;
    int32_t blank_time = 120;
};

extern Settings settings;

// The values the program can count to: the passes of the status delay and
// the 50 after it, the blank time in passes (60 a second, 3 less for F8),
// and the records of a listing with the blank one after them.
constexpr int32_t STATUS_DELAY_MAX = INT32_MAX - 50;
constexpr int32_t BLANK_TIME_MAX = INT32_MAX / 60;
constexpr int32_t BLANK_TIME_MIN = INT32_MIN / 60;
constexpr int32_t MAX_DIR_SIZE_MAX = INT32_MAX - 2;

// Brings the values into the ranges above (a listing of fewer than no
// records holds none).
void clamp_settings(Settings& s);

// Eight colour schemes of 24 values (0..63) and the one in force (1..8).
struct Preset {
    uint8_t values[24];
};
extern Preset presets[8];
extern int32_t cur_preset;
