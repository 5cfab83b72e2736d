// The text console's glyphs: cells of 8x16 pixels drawn from a console font
// in PSF format (version 1 or 2, plain or gzip-compressed) through its
// Unicode table, with the program's own 8x12 glyphs centred in the taller
// cell for characters the font lacks, or for every cell when there is no
// font. Each cell of the console holds a glyph number into one table.
// Only files in src/platform/ include this header.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

constexpr int CELL_W = 8, CELL_H = 16;
// One cell's rows, bit 7 the leftmost pixel.
using CellGlyph = std::array<uint8_t, CELL_H>;

// The console font read at start.
constexpr const char* SYSTEM_CONSOLE_FONT = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";

// A font as its file holds it.
struct PsfFont {
    int width = 0, height = 0, count = 0;
    int row_bytes = 0;                          // bytes of one glyph row
    std::vector<uint8_t> bits;                  // count glyphs of height rows
    std::unordered_map<char32_t, int> glyph_of; // Unicode character to glyph
    const uint8_t* glyph(int n) const { return bits.data() + size_t(n) * height * row_bytes; }
};

// A gzip stream unpacked (at most max_size bytes), anything else as it is;
// false for a damaged or oversized stream.
bool psf_unpack(std::span<const uint8_t> data, std::vector<uint8_t>& out, size_t max_size = 1 << 20);
// Reads an unpacked PSF 1 or 2 font; false when the data is no such font
// or is cut short. A font without a Unicode table is taken as ordered like
// code page 437.
bool psf_parse(std::span<const uint8_t> data, PsfFont& font);
// Reads, unpacks and parses a font file.
bool psf_read_file(const std::string& path, PsfFont& font);

// The console draws with this font file from now on; "" or a file that
// cannot be read, or whose glyphs are not 8 pixels wide and at most 16
// high, leaves only the program's own glyphs. Returns whether the font is
// in use.
bool console_font_load(const std::string& path);
// The file of the font in use ("" when only our own glyphs draw).
const std::string& console_font_path();
// The program's own 256 glyphs of 8x12 (bit 7 leftmost); nullptr: none.
void console_font_set_own(const uint8_t (*glyphs)[12]);

// The glyph number of a character as the console shows it: the font's
// glyph; else our own glyph of that character; else the glyph of a plain
// stand-in ("..." for an ellipsis); else the font's replacement glyph.
// 0, a wide character's second cell ((char32_t)-1) and non-characters show
// as a blank.
uint16_t console_glyph_of(char32_t c);
// The glyph table the numbers index (valid until the next load).
const CellGlyph* console_glyphs();

// A plain character of code page 437 that stands in for a character it
// lacks (quotes, dashes, the ellipsis, arrows); 0 when there is none.
char32_t console_stand_in(char32_t c);
