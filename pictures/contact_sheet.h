// Pictures of the screens as the program composes them from the pieces, for
// looking at: PNG files at twice the size.
#pragma once

#include <string>

#include "pictures/palette.h"

// Writes the sheets into `dir`, the screens in preset 1 and the preset dialog
// in each of the eight, file rows coloured as `config` (the shipped
// QMANAGER.CFG; none when empty) highlights them; returns the number of files
// that could not be written.
int write_contact_sheets(const std::string& dir, const PresetColours presets[8], const std::string& config);
