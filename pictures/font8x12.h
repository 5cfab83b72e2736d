// The program's 8x12 font as bit rows: row r of code c is qm_font8x12[c][r],
// bit 7 the leftmost pixel. Codes 32..239 are drawn into the main picture by
// the generator; the text console draws all codes from this same table.
#pragma once

#include <cstdint>

extern const uint8_t qm_font8x12[256][12];
