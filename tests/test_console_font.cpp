// The console's font: PSF files of both versions read with their Unicode
// tables (plain and gzip), the glyph each character is drawn with, and a
// text file shown by a program on the console read back pixel by pixel
// against the font's glyphs and our own.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "pictures/font8x12.h"
#include "platform/backend.h"
#include "platform/console_font.h"
#include "screen/screen.h"
#include "support/qm_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Row r of glyph g in the fixture fonts: differs from glyph to glyph.
uint8_t pattern(int g, int r) { return static_cast<uint8_t>(g * 7 + r * 13 + 1); }

void put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void put_glyphs(Bytes& b, int count, int height, int row_bytes)
{
    for (int g = 0; g < count; ++g)
        for (int r = 0; r < height; ++r)
            for (int k = 0; k < row_bytes; ++k)
                b.push_back(k == 0 ? pattern(g, r) : 0);
}

// Version 1; `table` gives some glyphs' entries (0xFFFE starts sequences).
Bytes psf1(int count, int height, const std::vector<std::pair<int, std::vector<uint16_t>>>& table, bool with_table)
{
    Bytes b{0x36, 0x04, uint8_t((count == 512 ? 1 : 0) | (with_table ? 2 : 0)), uint8_t(height)};
    put_glyphs(b, count, height, 1);
    if (!with_table)
        return b;
    for (int g = 0; g < count; ++g) {
        for (const auto& [glyph, entries] : table)
            if (glyph == g)
                for (uint16_t v : entries)
                    put16(b, v);
        put16(b, 0xFFFF);
    }
    return b;
}

// Version 2; `table` gives some glyphs' UTF-8 entries ("\xFE" starts sequences).
Bytes psf2(int count, int height, int width, const std::vector<std::pair<int, std::string>>& table)
{
    const int row_bytes = (width + 7) / 8;
    Bytes b;
    put32(b, 0x864AB572);
    for (uint32_t v : {0u, 32u, 1u, uint32_t(count), uint32_t(height * row_bytes), uint32_t(height), uint32_t(width)})
        put32(b, v);
    put_glyphs(b, count, height, row_bytes);
    for (int g = 0; g < count; ++g) {
        for (const auto& [glyph, entry] : table)
            if (glyph == g)
                b.insert(b.end(), entry.begin(), entry.end());
        b.push_back(0xFF);
    }
    return b;
}

Bytes gzip(const Bytes& in)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, in.size()) + 32);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Bytes with_byte(Bytes b, size_t at, uint8_t v)
{
    b[at] = v;
    return b;
}

Bytes cut(Bytes b, size_t n)
{
    b.resize(b.size() - n);
    return b;
}

const Bytes V1 = psf1(256, 16, {{65, {'A', 0x391, 0xFFFE, 'X', 0x301}}, {1, {0x263A}}}, true);
const Bytes V2 = psf2(300, 14, 8, {{5, "\xE2\x82\xAC\xFE" "e\xCC\x81"}, {6, "\xC3\xB8"}, {299, "\xD0\x96"}});

TEST(PsfFont, BothVersionsReadWithTheirUnicodeTables)
{
    struct Case {
        const char* what;
        Bytes data;
        int width, height, count;
        std::vector<std::pair<char32_t, int>> glyph_of;   // -1: not in the table
    } cases[] = {
        {"version 1", V1, 8, 16, 256, {{'A', 65}, {0x391, 65}, {0x263A, 1}, {'X', -1}, {0x301, -1}, {'B', -1}}},
        {"version 1 of 512 glyphs", psf1(512, 8, {{300, {0x416}}}, true), 8, 8, 512, {{0x416, 300}}},
        {"version 1 without a table: code page order", psf1(256, 16, {}, false), 8, 16, 256,
         {{'A', 65}, {0xC7, 128}, {0x2665, 3}, {0x2591, 176}, {0x416, -1}}},
        {"version 2", V2, 8, 14, 300, {{0x20AC, 5}, {0xF8, 6}, {0x416, 299}, {'e', -1}}},
        {"version 2, 9 wide", psf2(2, 16, 9, {{1, "x"}}), 9, 16, 2, {{'x', 1}}},
        {"gzip", gzip(V2), 8, 14, 300, {{0x20AC, 5}, {0x416, 299}}},
    };
    for (const Case& c : cases) {
        Bytes data;
        PsfFont f;
        ASSERT_TRUE(psf_unpack(c.data, data) && psf_parse(data, f)) << c.what;
        EXPECT_EQ(f.width, c.width) << c.what;
        EXPECT_EQ(f.height, c.height) << c.what;
        EXPECT_EQ(f.count, c.count) << c.what;
        for (auto [ch, g] : c.glyph_of) {
            auto it = f.glyph_of.find(ch);
            EXPECT_EQ(it == f.glyph_of.end() ? -1 : it->second, g) << c.what << " U+" << std::hex << uint32_t(ch);
        }
        const int last = c.count - 1;
        for (int r = 0; r < c.height; ++r)
            EXPECT_EQ(f.glyph(last)[r * f.row_bytes], pattern(last, r)) << c.what << " row " << r;
    }
}

TEST(PsfFont, DamagedFilesAreRefused)
{
    Bytes v2_big_header = V2, v2_charsize = V2, v2_count = V2;
    v2_big_header[8] = 31;                               // header size below its own fields
    v2_charsize[20] = 15;                                // bytes per glyph not height x row
    v2_count[17] = 0x10;                                 // 4140 glyphs: past the data
    struct Case {
        const char* what;
        Bytes data;
        size_t max = 1 << 20;
    } cases[] = {
        {"no font", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"empty", Bytes{}},
        {"version 1 header cut", Bytes{0x36, 0x04, 0x02}},
        {"version 1 of no rows", with_byte(V1, 3, 0)},
        {"version 1 glyphs cut short", cut(psf1(256, 16, {}, false), 1)},
        {"version 2 header cut", Bytes(V2.begin(), V2.begin() + 20)},
        {"version 2 header size", v2_big_header},
        {"version 2 glyph size", v2_charsize},
        {"version 2 more glyphs than data", v2_count},
        {"gzip cut short", cut(gzip(V2), 12)},
        {"gzip larger than allowed", gzip(V2), 1000},
        {"plain larger than allowed", V2, 1000},
    };
    for (const Case& c : cases) {
        Bytes data;
        PsfFont f;
        EXPECT_FALSE(psf_unpack(c.data, data, c.max) && psf_parse(data, f)) << c.what;
    }
}

struct ConsoleFontTest : ::testing::Test {
    TempDir dir;
    void SetUp() override
    {
        start_headless_platform();
        plat_set_mode(0x03);
    }
    void TearDown() override
    {
        console_font_load(SYSTEM_CONSOLE_FONT);
        headless_set_script("", "");
        plat.close_requested = false;
        plat_shutdown();
    }
    std::string font_file(const std::string& name, const Bytes& data)
    {
        write_file(dir.file(name), std::string(data.begin(), data.end()));
        return dir.file(name);
    }
};

// Our own glyph of a code page code as the console draws it: centred.
CellGlyph own(int code)
{
    CellGlyph g{};
    for (int r = 0; r < 12; ++r)
        g[2 + r] = qm_font8x12[code][r];
    return g;
}

CellGlyph shown(char32_t c) { return console_glyphs()[console_glyph_of(c)]; }

TEST_F(ConsoleFontTest, OnlyFontsOfTheCellsWidthAndAtMostItsHeightAreTaken)
{
    // 14 rows: centred, one blank row above and below.
    ASSERT_TRUE(console_font_load(font_file("v2.psf.gz", gzip(V2))));
    EXPECT_EQ(console_font_path(), dir.file("v2.psf.gz"));
    CellGlyph euro{};
    for (int r = 0; r < 14; ++r)
        euro[1 + r] = pattern(5, r);
    EXPECT_EQ(shown(0x20AC), euro);
    // What the font lacks: our glyph where we have one, else the font's own
    // stand-in, else our question mark.
    EXPECT_EQ(shown(0x2665), own(3));
    EXPECT_EQ(shown(0x4E2D), own('?'));
    struct Case {
        const char* what;
        std::string path;
    } refused[] = {
        {"9 pixels wide", font_file("wide.psf", psf2(2, 16, 9, {}))},
        {"17 rows high", font_file("tall.psf", psf2(2, 17, 8, {}))},
        {"damaged", font_file("bad.psf", cut(V1, 3000))},
        {"missing", dir.file("none.psf")},
        {"no file", ""},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(console_font_load(c.path)) << c.what;
        EXPECT_EQ(console_font_path(), "") << c.what;
        EXPECT_EQ(shown('A'), own('A')) << c.what;
    }
}

// Where each character of the fixture text stands and what draws it: the
// font's glyph of it, our glyph of a code page code, or the replacement
// (the font's, or our "?" without a font).
enum Source { FONT, OWN, REPLACEMENT };
struct Shown {
    Source source;
    int code = 0;               // OWN: the code page code
};
struct Char {
    const char* utf8;
    char32_t c;
    Shown with_font, without_font;
};
constexpr Shown Q{OWN, '?'};
const Char FIXTURE[] = {
    {"A", 'A', {FONT}, {OWN, 'A'}},
    {"\xC3\x87", 0xC7, {FONT}, Q},                       // Ç: not our input cursor
    {"\xC3\xB8", 0xF8, {FONT}, Q},                       // ø
    {"\xCE\xB3", 0x3B3, {FONT}, Q},                      // γ
    {"\xD0\x96", 0x416, {FONT}, Q},                      // Ж
    {"\xD1\x8F", 0x44F, {FONT}, Q},                      // я
    {"\xE2\x82\xAC", 0x20AC, {FONT}, Q},                 // €
    {"\xC2\xA9", 0xA9, {FONT}, Q},                       // ©
    {"\xC2\xAE", 0xAE, {FONT}, Q},                       // ®
    {"\xC2\xB6", 0xB6, {FONT}, {OWN, 20}},               // ¶
    {"\xE2\x99\xA5", 0x2665, {OWN, 3}, {OWN, 3}},        // ♥
    {"\xE2\x99\xA6", 0x2666, {FONT}, {OWN, 4}},          // ♦
    {"\xE2\x99\xA3", 0x2663, {OWN, 5}, {OWN, 5}},        // ♣
    {"\xE2\x99\xA0", 0x2660, {OWN, 6}, {OWN, 6}},        // ♠
    {"\xE2\x96\x92", 0x2592, {FONT}, {OWN, 177}},        // ▒
    {"\xE2\x96\x93", 0x2593, {OWN, 178}, {OWN, 178}},    // ▓
    {"\xE2\x94\x80", 0x2500, {FONT}, {OWN, 196}},        // ─
    {"\xE2\x86\x90", 0x2190, {FONT}, {OWN, 27}},         // ←
    {"\xE2\x86\x91", 0x2191, {FONT}, {OWN, 24}},         // ↑
    {"\xE4\xB8\xAD", 0x4E2D, {REPLACEMENT}, Q},          // 中: two cells
    {"x", 'x', {FONT}, {OWN, 'x'}},
};

// The cell's pixels as glyph rows: ink where the pixel is not the paper.
CellGlyph cell_at(const Picture& p, int col, int row)
{
    CellGlyph g{};
    for (int y = 0; y < CELL_H; ++y)
        for (int x = 0; x < CELL_W; ++x)
            if (p.at(col * 8 + x, 40 + row * 16 + y) != 0)
                g[y] |= uint8_t(0x80 >> x);
    return g;
}

CellGlyph font_glyph(const PsfFont& f, char32_t c)
{
    CellGlyph g{};
    auto it = f.glyph_of.find(c);
    if (it == f.glyph_of.end()) {
        ADD_FAILURE() << "the font lacks U+" << std::hex << uint32_t(c);
        return g;
    }
    for (int r = 0; r < f.height; ++r)
        g[r] = f.glyph(it->second)[r];
    return g;
}

TEST_F(ConsoleFontTest, AFileShownByAProgramReadsBackThroughTheFont)
{
    std::string text;
    for (const Char& ch : FIXTURE)
        text += ch.utf8;
    write_file(dir.file("chars.txt"), text + "\n");
    PsfFont system;
    const bool have_font = psf_read_file(SYSTEM_CONSOLE_FONT, system);
    for (const std::string& path : {std::string(SYSTEM_CONSOLE_FONT), std::string()}) {
        if (!path.empty() && !have_font)
            continue;
        SCOPED_TRACE(path.empty() ? "without a font" : path);
        EXPECT_EQ(console_font_load(path), !path.empty());
        plat_set_mode(0x03);
        PlatProcess cat;
        cat.argv = {"/bin/cat", dir.file("chars.txt")};
        headless_set_script("wait 100\n", dir.path);   // input goes on while it runs
        ASSERT_EQ(plat_run_process(cat), 0);
        headless_set_script("screenshot shot.pcx\n", dir.path);
        plat_wait_retrace();
        Picture p;
        ASSERT_TRUE(read_picture(dir.file("shot.pcx"), 640, 480, p));
        int col = 0;
        for (const Char& ch : FIXTURE) {
            const Shown want = path.empty() ? ch.without_font : ch.with_font;
            CellGlyph g = want.source == OWN ? own(want.code)
                          : want.source == FONT ? font_glyph(system, ch.c)
                                                : font_glyph(system, 0xFFFD);
            EXPECT_EQ(cell_at(p, col, 0), g) << ch.utf8 << " in column " << col;
            col += ch.c == 0x4E2D ? 2 : 1;
            if (ch.c == 0x4E2D) {
                EXPECT_EQ(cell_at(p, col - 1, 0), CellGlyph{}) << "the wide character's second cell";
            }
        }
        // The cursor waits at the start of the next line: an underline in
        // the last two rows of its cell, nothing above it.
        CellGlyph cursor{};
        cursor[14] = cursor[15] = 0xFF;
        EXPECT_EQ(cell_at(p, 0, 1), cursor);
        EXPECT_EQ(cell_at(p, 1, 1), CellGlyph{});
        plat.close_requested = false;
    }
    if (!have_font)
        GTEST_SKIP() << SYSTEM_CONSOLE_FONT << " is not installed; only our own glyphs were seen";
}

}  // namespace
