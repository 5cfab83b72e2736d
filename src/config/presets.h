// Colour presets: the palette entries a preset recomputes.
#pragma once

#include <cstdint>

#include "config/settings.h"

// Recomputes entries 8, 9-15, 16-20, 21, 23, 24 and 25-47 of the palette from
// the preset and loads the palette.
void apply_preset(const Preset& p);
// The same on a given palette, without loading it.
void compute_preset_palette(const Preset& p, uint8_t* palette);

// The preset dialog: 1 when it ended (saved or not), 2 when QMANAGER.CFG
// cannot be read when it opens, 3 when the new file cannot be written (the
// presets in memory stay as chosen).
int preset_screen();
