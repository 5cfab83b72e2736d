// Console fonts in PSF format and the console's glyph table: numbers 0..255
// are our own glyphs by code page 437 code, centred in the 16-row cell;
// from 256 on follow the font's glyphs, centred when shorter than the cell.
#include "platform/console_font.h"

#include <zlib.h>

#include <cstring>

#include "platform/keymap.h"
#include "platform/platform.h"

namespace {

// Glyph numbers below this are own glyphs, numbered by code page 437 code; font glyph n gets
// number OWN_GLYPHS + n.
constexpr int OWN_GLYPHS = 256;
constexpr int OWN_H = 12;
// Our font's code 128 is the input fields' cursor and 158 the box shown
// for codes 240..254; neither is its code page character.
constexpr int OWN_CURSOR = 128, OWN_BOX = 158;

// Unicode of code page 437's graphic characters in the control codes 1..31.
constexpr char16_t CP437_LOW[32] = {
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t CP437_HOUSE = 0x2302;   // code 127

// State of the one console font: the loaded font, the own glyphs (nullptr when none) and the glyph
// table built from both. stale is set by console_font_load and console_font_set_own, and it is
// cleared by build_table, which both getters call first.
struct ConsoleFont {
    PsfFont psf;
    std::string path;                   // "" while no font is in use
    const uint8_t (*own)[OWN_H] = nullptr;
    // OWN_GLYPHS slots, then one slot per font glyph while a font is in use.
    std::vector<CellGlyph> table;
    bool stale = true;
};

ConsoleFont cf;

// The code page 437 code of a character, counting the graphic characters
// of the control codes; -1 when it has none.
int cp437_code(char32_t c)
{
    // keymap_cp437 is asked first; the house and the control-code graphics are checked only when
    // it gives none.
    int code = keymap_cp437(c);
    if (code >= 0)
        return code;
    if (c == CP437_HOUSE)
        return 127;
    for (int i = 1; i < 32; ++i)
        if (CP437_LOW[i] == c)
            return i;
    return -1;
}

char32_t cp437_unicode(int code)
{
    // Expects 0..255. Code 0 gives 0, which table_of_code_page skips.
    if (code < 32)
        return CP437_LOW[code];
    return code == 127 ? CP437_HOUSE : keymap_unicode(static_cast<uint8_t>(code));
}

// Our own glyph number of a character, -1 when our font does not draw it.
int own_glyph(char32_t c)
{
    if (!cf.own)
        return -1;
    int code = cp437_code(c);
    return code < 0 || code == OWN_CURSOR || code == OWN_BOX ? -1 : code;
}

int font_glyph(char32_t c)
{
    if (cf.path.empty())
        return -1;
    auto it = cf.psf.glyph_of.find(c);
    return it == cf.psf.glyph_of.end() ? -1 : OWN_GLYPHS + it->second;
}

// Every slot starts blank. Own glyphs sit from row (16 - 12) / 2 = 2, filling rows 2..13. Font
// glyphs are centred the same way, so a 14-row font starts at row 1 and a 16-row one at row 0.
// Without own glyphs, slots 0..255 stay blank.
void build_table()
{
    cf.table.assign(OWN_GLYPHS + (cf.path.empty() ? 0 : cf.psf.count), CellGlyph{});
    if (cf.own) {
        constexpr int top = (CELL_H - OWN_H) / 2;
        for (int g = 0; g < OWN_GLYPHS; ++g)
            std::memcpy(cf.table[g].data() + top, cf.own[g], OWN_H);
    }
    if (!cf.path.empty()) {
        const int top = (CELL_H - cf.psf.height) / 2;
        for (int g = 0; g < cf.psf.count; ++g)
            for (int r = 0; r < cf.psf.height; ++r)
                cf.table[OWN_GLYPHS + g][top + r] = cf.psf.glyph(g)[r * cf.psf.row_bytes];
    }
    cf.stale = false;
}

uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
// p[3] is widened before the shift so a byte of 0x80 or more is not shifted into an int's sign
// bit.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// One UTF-8 character at data[i] (i advanced); -1 when malformed.
long utf8_at(std::span<const uint8_t> data, size_t& i)
{
    // Expects i < data.size(). The lead byte's mask keeps 5, 4 or 3 bits for 1, 2 or 3
    // continuation bytes. Example: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9. On a bad byte i
    // has still moved past the lead, so the callers' loops go on.
    uint8_t b = data[i++];
    if (b < 0x80)
        return b;
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0)
        return -1;
    long c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= data.size() || (data[i] & 0xC0) != 0x80)
            return -1;
        c = c << 6 | (data[i++] & 0x3F);
    }
    return c;
}

// Version 1: 16-bit entries; 0xFFFE starts the glyph's sequences (which we
// skip), 0xFFFF ends its entry.
void read_table_v1(std::span<const uint8_t> t, PsfFont& font)
{
    int g = 0;
    bool in_sequences = false;
    // i + 1 < size keeps both bytes of an entry in range, and reading stops after count glyphs.
    // try_emplace keeps the first glyph named for a character.
    for (size_t i = 0; i + 1 < t.size() && g < font.count; i += 2) {
        uint32_t v = le16(&t[i]);
        if (v == 0xFFFF) {
            ++g;
            in_sequences = false;
        } else if (v == 0xFFFE) {
            in_sequences = true;
        } else if (!in_sequences) {
            font.glyph_of.try_emplace(static_cast<char32_t>(v), g);
        }
    }
}

// Version 2: UTF-8; 0xFE starts the sequences, 0xFF ends the entry.
void read_table_v2(std::span<const uint8_t> t, PsfFont& font)
{
    int g = 0;
    bool in_sequences = false;
    size_t i = 0;
    while (i < t.size() && g < font.count) {
        if (t[i] == 0xFF) {
            ++g;
            in_sequences = false;
            ++i;
        } else if (t[i] == 0xFE) {
            in_sequences = true;
            ++i;
        } else {
            // utf8_at always advances i, so a malformed byte cannot stall the loop. Characters
            // inside sequences are decoded but not recorded.
            long c = utf8_at(t, i);
            if (c >= 0 && !in_sequences)
                font.glyph_of.try_emplace(static_cast<char32_t>(c), g);
        }
    }
}

// A font without a table holds the code page's characters in its order.
void table_of_code_page(PsfFont& font)
{
    // Glyph n takes the character of code n, for each n below both the count and 256.
    for (int code = 1; code < font.count && code < 256; ++code)
        if (char32_t u = cp437_unicode(code))
            font.glyph_of.try_emplace(u, code);
    // Space goes to glyph 32 unless the loop already gave it one.
    if (font.count > 32)
        font.glyph_of.try_emplace(U' ', 32);
}

bool glyphs_fit(std::span<const uint8_t> data, size_t offset, const PsfFont& font)
{
    // Computed in size_t. offset is checked against the data size first, so data.size() - offset
    // cannot wrap.
    const size_t size = size_t(font.count) * font.height * font.row_bytes;
    return font.count > 0 && offset <= data.size() && size <= data.size() - offset;
}

}  // namespace

// Data starting with the gzip magic 1F 8B is inflated in 16 KiB steps, with 16 + MAX_WBITS asking
// zlib to read the gzip wrapper. Other data is copied whole. Either way, more than max_size bytes
// fails, and after any failure out is empty.
bool psf_unpack(std::span<const uint8_t> data, std::vector<uint8_t>& out, size_t max_size)
{
    out.clear();
    if (data.size() < 2 || data[0] != 0x1F || data[1] != 0x8B) {
        if (data.size() > max_size)
            return false;
        out.assign(data.begin(), data.end());
        return true;
    }
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    uint8_t buf[16384];
    while (rc == Z_OK) {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof buf - z.avail_out;
        if ((rc != Z_OK && rc != Z_STREAM_END) || out.size() + got > max_size) {
            rc = Z_DATA_ERROR;
            break;
        }
        // The input is used up with no output and no stream end, so the data was cut short.
        if (rc == Z_OK && got == 0 && z.avail_in == 0) {   // cut short
            rc = Z_DATA_ERROR;
            break;
        }
        out.insert(out.end(), buf, buf + got);
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        out.clear();
    return rc == Z_STREAM_END;
}

bool psf_parse(std::span<const uint8_t> data, PsfFont& font)
{
    font = PsfFont{};
    size_t offset = 0;
    std::span<const uint8_t> table;
    bool has_table = false, version1 = false;
    // PSF 1 fonts are 8 pixels wide with one byte per row. Mode bit 0 doubles the glyphs to 512,
    // and bits 1 and 2 announce a table of 16-bit entries.
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
        const uint8_t mode = data[2];
        font.width = 8;
        font.height = data[3];
        font.row_bytes = 1;
        font.count = mode & 0x01 ? 512 : 256;
        has_table = (mode & 0x06) != 0;
        version1 = true;
        offset = 4;
    } else if (data.size() >= 32 && le32(&data[0]) == 0x864AB572) {
        const uint32_t header = le32(&data[8]), flags = le32(&data[12]), count = le32(&data[16]),
                       charsize = le32(&data[20]), height = le32(&data[24]), width = le32(&data[28]);
        if (header < 32 || width == 0 || width > 64 || height == 0 || height > 64 || count > 65536)
            return false;
        font.width = static_cast<int>(width);
        font.height = static_cast<int>(height);
        font.row_bytes = static_cast<int>((width + 7) / 8);
        font.count = static_cast<int>(count);
        if (charsize != uint32_t(font.height * font.row_bytes))
            return false;
        has_table = (flags & 1) != 0;
        offset = header;
    } else {
        return false;
    }
    // A PSF 1 height byte of 0 fails here.
    if (font.height == 0 || !glyphs_fit(data, offset, font))
        return false;
    const size_t size = size_t(font.count) * font.height * font.row_bytes;
    font.bits.assign(data.begin() + offset, data.begin() + offset + size);
    // The table is whatever follows the glyph bits.
    table = data.subspan(offset + size);
    if (!has_table)
        table_of_code_page(font);
    else if (version1)
        read_table_v1(table, font);
    else
        read_table_v2(table, font);
    return true;
}

bool psf_read_file(const std::string& path, PsfFont& font)
{
    std::vector<uint8_t> file, data;
    return plat_read_file(path, file) == 0 && psf_unpack(file, data) && psf_parse(data, font);
}

bool console_font_load(const std::string& path)
{
    PsfFont font;
    // A rejected font leaves no font in use, only the own glyphs. stale is set either way, so the
    // table is rebuilt on next use.
    const bool ok = !path.empty() && psf_read_file(path, font) && font.width == CELL_W &&
                    font.height <= CELL_H;
    cf.psf = ok ? std::move(font) : PsfFont{};
    cf.path = ok ? path : std::string();
    cf.stale = true;
    return ok;
}

const std::string& console_font_path() { return cf.path; }

void console_font_set_own(const uint8_t (*glyphs)[12])
{
    // Only the pointer is kept, so the array must outlive its use here.
    cf.own = glyphs;
    cf.stale = true;
}

// The ellipsis gives a single '.', and bullets give U+2219.
char32_t console_stand_in(char32_t c)
{
    switch (c) {
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return '\'';
    case 0x201C: case 0x201D: case 0x201E: case 0x2033: return '"';
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: return '-';
    case 0x2026: return '.';
    case 0x2022: case 0x25CF: return 0x2219;
    case 0x00D7: return 'x';
    case 0x2190: return '<';
    case 0x2192: return '>';
    case 0x2191: return '^';
    case 0x2193: return 'v';
    }
    return 0;
}

uint16_t console_glyph_of(char32_t c)
{
    if (cf.stale)
        build_table();
    // 0 and values past U+10FFFF, such as (char32_t)-1, become a blank.
    if (c == 0 || c > 0x10FFFF)
        c = ' ';
    for (char32_t t : {c, console_stand_in(c)}) {
        if (t == 0)
            break;
        if (int g = font_glyph(t); g >= 0)
            return static_cast<uint16_t>(g);
        if (int g = own_glyph(t); g >= 0)
            return static_cast<uint16_t>(g);
    }
    for (char32_t r : {char32_t(0xFFFD), char32_t('?')})
        if (int g = font_glyph(r); g >= 0)
            return static_cast<uint16_t>(g);
    return cf.own ? '?' : ' ';
}

// Points into the table. A rebuild after a load or console_font_set_own reassigns the table, so
// the pointer should be fetched again.
const CellGlyph* console_glyphs()
{
    if (cf.stale)
        build_table();
    return cf.table.data();
}
