// The colours of the pictures: the fixed indices the program relies on, the
// entries the colour presets recompute, and the palette stored in the files.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Fixed indices (never touched by a preset).
constexpr uint8_t FIELD = 0;          // wells: text fields, tracks, list areas, check boxes
constexpr uint8_t WHITE = 1;          // pointer fill
constexpr uint8_t BLACK = 2;          // pointer outline
constexpr uint8_t GREY = 3;           // pointer shadow
constexpr uint8_t DIALOG_EDGE = 5;    // outermost line of every dialog box
constexpr uint8_t CURRENT_DRIVE = 7;  // text of the current drive's row
constexpr uint8_t INK = 22;
constexpr uint8_t DIRECTORIES = 51;
constexpr uint8_t STRUCTURES = 55;
constexpr uint8_t KEY_NAMES = 49;      // the key names of the key help (dark blue)

// Entries the presets recompute (their file values are those of preset 1).
constexpr uint8_t LINES = 8;           // dark: button outlines, arrows, check marks, icons (preset colour 6)
constexpr uint8_t MARK = LINES;
constexpr uint8_t OUTLINE = LINES;
constexpr uint8_t TITLE_FIRST = 9;     // active title bar gradient 9..15 (preset colour 3)
constexpr uint8_t IDLE_FIRST = 16;     // inactive title bar gradient 16..20 (preset colour 4)
constexpr uint8_t PANEL_PAPER = 21;    // preset colour 8
constexpr uint8_t DESK = 23;           // light tint around the panels and buttons (preset colour 5)
constexpr uint8_t SELECT_PAPER = 24;   // preset colour 7
constexpr uint8_t SHADE_DARKEST = 25;  // gradient 25..47 from preset colour 1 to 2
constexpr uint8_t SHADE_5 = 26;
constexpr uint8_t SHADE_4 = 29;
constexpr uint8_t THUMB_HELD = 31;
constexpr uint8_t PAPER = 32;
constexpr uint8_t SHADE_3 = 32;
constexpr uint8_t SHADE_2 = 35;
constexpr uint8_t SHADE_1 = 40;
constexpr uint8_t SHADE_LIGHTEST = 47;
constexpr uint8_t KEY_HELP_BAND = 36;  // every other line of the key help, lighter than PAPER

// Step t (0..22) of the gradient 25..47.
constexpr uint8_t shade(int t) { return static_cast<uint8_t>(SHADE_DARKEST + t); }

using Palette = std::array<uint8_t, 768>;

// Eight colours of 6-bit red, green, blue, in the order of the preset file line.
struct PresetColours {
    uint8_t values[24];
};

// Preset 1 of the shipped configuration, used when no configuration is given.
extern const PresetColours kDefaultPreset1;

// Reads the lines "preset1:" .. "preset8:" of a configuration file into
// `out` (presets the file lacks keep their values); false when it cannot be read.
bool read_preset_lines(const std::string& path, PresetColours out[8]);

// Recomputes the preset entries of `pal` from `preset` as the program does.
void apply_preset_colours(Palette& pal, const PresetColours& preset);

// The palette of the 640x480 pictures: fixed colours, and the preset entries
// as `preset1` gives them, so the pictures look the same before and after
// start-up applies the configuration's preset.
Palette main_palette(const PresetColours& preset1);

// The palette of the blanker picture: one cycle over the values its
// animation walks through.
Palette blanker_palette();
