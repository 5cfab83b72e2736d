// The three picture files as the build draws them, checked against the atlas
// of pieces and the constraints that follow from how the program uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/config_text.h"
#include "config/settings.h"
#include "config/presets.h"
#include "pictures/font8x12.h"
#include "screen/layout.h"
#include "screen/pcx.h"
#include "support/atlas_pieces.h"
#include "support/qm_paths.h"

namespace {

// Palette indexes for text ink, dialog paper and panel paper; content(), the font check and the
// contrast tests compare pixels against them.
constexpr uint8_t INK = 22, PAPER = 32, PANEL_PAPER = 21;

// A decoded picture: the raw file bytes, the pixels row by row, the palette and how many pixels
// the runs supplied; at() reads y * w + x without a range check.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> file;
    std::vector<uint8_t> px;
    uint8_t palette[768] = {};
    std::size_t provided = 0;
    uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

Picture load(const char* name, int w, int h)
{
    Picture p;
    p.w = w;
    p.h = h;
    std::ifstream f(std::string(QM_BIN_DIR) + "/" + name, std::ios::binary);
    p.file.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    // The pixel buffer is sized before decoding, so at() stays inside it even when the file is
    // missing or short; provided then shows the shortfall.
    p.px.resize(static_cast<std::size_t>(w) * h);
    p.provided = pcx_decode(p.file, p.px, p.palette);
    return p;
}

// Decodes the three files once for the whole suite and hands them out read-only; the tests look up
// atlas pieces by id and compare their pixels.
class PictureFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        main_ = new Picture(load("qmdata1.dat", 640, 480));
        box_ = new Picture(load("qmdata2.dat", 640, 480));
        blanker_ = new Picture(load("qmdata3.dat", 320, 200));
    }
    static void TearDownTestSuite()
    {
        delete main_;
        delete box_;
        delete blanker_;
    }
    static const Picture& M() { return *main_; }
    static const Picture& B() { return *box_; }
    static const Picture& K() { return *blanker_; }
    // Chooses by the id's first letter: M the main picture, B the box picture, any other letter
    // the blanker.
    static const Picture& of(const char* id) { return id[0] == 'M' ? M() : id[0] == 'B' ? B() : K(); }

    // Linear search of kAtlasPieces; an unknown id records a failure and returns a 1x1 rectangle
    // at the origin, so the test goes on without reading out of range.
    static Rect piece(const char* id)
    {
        for (const AtlasPiece& p : kAtlasPieces)
            if (std::strcmp(p.id, id) == 0)
                return {p.x, p.y, p.w, p.h};
        ADD_FAILURE() << "no atlas piece " << id;
        return {0, 0, 1, 1};
    }

    // Pixels of a rectangle, row by row.
    static std::vector<uint8_t> pixels(const Picture& p, Rect r)
    {
        std::vector<uint8_t> v;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                v.push_back(p.at(x, y));
        return v;
    }
    static std::vector<uint8_t> pixels(const char* id) { return pixels(of(id), piece(id)); }

    // A button's pixels after a sprite (0 transparent) is drawn over it.
    static std::vector<uint8_t> with_sprite(const std::vector<uint8_t>& base, const std::vector<uint8_t>& sprite)
    {
        // The sprite is indexed with the base's positions, so it must be at least as long; a zero
        // sprite pixel lets the button show through.
        std::vector<uint8_t> out = base;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (sprite[i] != 0)
                out[i] = sprite[i];
        return out;
    }

    static Picture* main_;
    static Picture* box_;
    static Picture* blanker_;
};

Picture* PictureFiles::main_ = nullptr;
Picture* PictureFiles::box_ = nullptr;
Picture* PictureFiles::blanker_ = nullptr;

TEST_F(PictureFiles, DecodeWholeWithHeaderAndPalette)
{
    for (const Picture* p : {&M(), &B(), &K()}) {
        ASSERT_GT(p->file.size(), 128u + 768u);
        // When provided falls below the pixel count, the decoder has filled the remaining pixels
        // with 0.
        EXPECT_EQ(p->provided, p->px.size()) << "the runs end before the picture does";
        EXPECT_EQ(p->file[p->file.size() - 769], 12) << "byte 12 before the palette";
    }
    // The screenshot copies qmdata2.dat's header: 640x480, 8 bits, one plane.
    const auto& h = B().file;
    // Reads a little-endian 16-bit field; the window fields are inclusive, so the width is xmax -
    // xmin + 1.
    auto le16 = [&](int at) { return h[at] | (h[at + 1] << 8); };
    EXPECT_EQ(h[0], 10);
    EXPECT_EQ(h[3], 8);
    EXPECT_EQ(h[65], 1);
    EXPECT_EQ(le16(8) - le16(4) + 1, 640);
    EXPECT_EQ(le16(10) - le16(6) + 1, 480);
    // One palette serves both 640x480 pictures.
    EXPECT_EQ(0, std::memcmp(M().palette, B().palette, 768));
}

TEST_F(PictureFiles, EveryPieceLiesInsideItsPictureAndShowsSomething)
{
    for (const AtlasPiece& a : kAtlasPieces) {
        const Picture& p = of(a.id);
        ASSERT_GE(a.x, 0) << a.id;
        ASSERT_GE(a.y, 0) << a.id;
        // x + w may equal the picture width, since the rectangle ends just before that column.
        ASSERT_LE(a.x + a.w, p.w) << a.id << " " << a.what;
        ASSERT_LE(a.y + a.h, p.h) << a.id << " " << a.what;
        std::set<uint8_t> colours;
        for (uint8_t v : pixels(p, {a.x, a.y, a.w, a.h}))
            colours.insert(v);
        EXPECT_GE(colours.size(), 2u) << a.id << " (" << a.what << ") is blank";
    }
}

TEST_F(PictureFiles, PressedLooksDifferFromNormalLooks)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"M015", "M002"}, {"M023", "M003"}, {"M014", "M004"}, {"M014", "M005"}, {"M017", "M006"},
        {"M017", "M008"}, {"M018", "M087"}, {"M018", "M088"}, {"M011", "M007"}, {"M021", "M016"},
        {"M027", "M024"}, {"M034", "M031"}, {"M010", "M039"}, {"M022", "M062"}, {"M012", "M043"},
        {"M013", "M043"}, {"M080", "M085"}, {"M048", "M046"}, {"M049", "M047"}, {"M091", "M089"},
        {"M092", "M090"}, {"M030", "B005"}, {"M036", "B008"}, {"B002", "B013"}, {"B006", "M095"},
        {"B007", "M095"}, {"B006", "B007"}};
    for (auto [pressed, normal] : pairs)
        EXPECT_NE(pixels(pressed), pixels(normal)) << pressed << " looks like " << normal;

    // The copy slot's pressed pictures keep the other half as on the main screen.
    Rect slot = piece("M095"), copy_pressed = piece("B006"), as_pressed = piece("B007");
    // The copy slot M095 is 127 columns: a 101-column part and a 26-column part. B006 redraws it
    // with the right 26 columns as on the main screen, B007 with the left 101, so pressing one
    // part leaves the other looking normal.
    EXPECT_EQ(pixels(B(), {copy_pressed.x + 101, copy_pressed.y, 26, 18}), pixels(M(), {slot.x + 101, slot.y, 26, 18}));
    EXPECT_EQ(pixels(B(), {as_pressed.x, as_pressed.y, 101, 18}), pixels(M(), {slot.x, slot.y, 101, 18}));

    // The All button of the attributes dialog and its pressed look.
    Rect all = piece("M009");
    // M041 is compared with the 69x25 area at (7, 38) inside the attributes dialog M009, where the
    // All button sits, and must differ from it.
    EXPECT_NE(pixels("M041"), pixels(M(), {all.x + 7, all.y + 38, 69, 25}));
}

// Where a sprite overlay is drawn and over which normal looks.
struct Overlay {
    const char* id;
    std::vector<std::pair<char, Rect>> targets;  // picture and rectangle of each button
};

// Lists, for each overlay sprite, the buttons it is drawn over when pressed: the picture letter
// and a rectangle the size of the overlay.
std::vector<Overlay> overlays()
{
    std::vector<Overlay> v;
    Overlay grid127{"M029", {}};
    // The 127-wide grid: columns at x 0, 128 and 384 with rows from 384 to 460 in steps of 19,
    // plus column 256 without its row at 384.
    for (int x : {0, 128, 384})
        for (int y : {384, 403, 422, 441, 460})
            grid127.targets.push_back({'M', {x, y, 127, 18}});
    for (int y : {403, 422, 441, 460})
        grid127.targets.push_back({'M', {256, y, 127, 18}});
    v.push_back(grid127);
    Overlay grid128{"M035", {}};
    for (int y : {384, 403, 422, 441, 460})
        grid128.targets.push_back({'M', {512, y, 128, 18}});
    v.push_back(grid128);
    // 69x25 buttons: standard box OK/Cancel, attributes OK/All/Cancel, delete
    // confirm/cancel, drive error OK, reader exit, format Cancel, presets OK/Cancel,
    // drive dialog Close.
    v.push_back({"M061",
                  {{'M', {338 + 7, 213 + 7, 69, 25}}, {'M', {338 + 7, 213 + 36, 69, 25}},
                   {'M', {338 + 7, 50 + 7, 69, 25}}, {'M', {338 + 7, 50 + 38, 69, 25}},
                   {'M', {338 + 7, 50 + 69, 69, 25}}, {'M', {559, 77, 69, 25}}, {'M', {559, 131, 69, 25}},
                   {'M', {338 + 7, 152 + 7, 69, 25}}, {'M', {559, 212, 69, 25}}, {'B', {7, 133, 69, 25}},
                   {'B', {7, 166 + 143, 69, 25}}, {'B', {107, 166 + 143, 69, 25}}, {'B', {93, 342 + 97, 69, 25}}}});
    v.push_back({"B009",
                  {{'B', {184 + 9, 166 + 29, 69, 25}}, {'B', {184 + 82, 166 + 29, 69, 25}},
                   {'B', {184 + 9, 166 + 57, 69, 25}}, {'B', {184 + 82, 166 + 57, 69, 25}},
                   {'B', {346 + 7, 181 + 152, 69, 25}}, {'B', {346 + 218, 181 + 152, 69, 25}}}});
    Overlay items{"B010", {{'B', {9, 290, 43, 17}}, {'B', {57, 290, 43, 17}}}};
    // Eight item buttons in two columns at x 9 and 57, four rows 18 apart from y 213, after the
    // two at y 290.
    for (int i = 0; i < 8; ++i)
        items.targets.push_back({'B', {i % 2 ? 57 : 9, 213 + 18 * (i / 2), 43, 17}});
    v.push_back(items);
    Overlay presets{"B012", {}};
    // Preset k sits in a row of four, 42 apart from x 9: k 0 to 3 at y 176, k 4 to 7 at y 192.
    for (int k = 0; k < 8; ++k)
        presets.targets.push_back({'B', {9 + 42 * (k % 4), k < 4 ? 176 : 192, 39, 13}});
    v.push_back(presets);
    Overlay compare{"B014", {}};
    for (int i = 0; i < 5; ++i)
        compare.targets.push_back({'B', {230 + 9, 258 + 25 + 19 * i, 97, 18}});
    v.push_back(compare);
    v.push_back({"B052", {{'B', {349, 370, 26, 13}}, {'B', {378, 370, 26, 13}}, {'B', {527, 370, 26, 13}}}});
    v.push_back({"B053", {{'B', {428, 370, 34, 13}}, {'B', {571, 370, 34, 13}}}});
    return v;
}

// A caption or icon pixel of a w-wide button: text ink (22) anywhere, or the
// dark lines colour (8) inside the outline.
bool content(const std::vector<uint8_t>& px, std::size_t i, int w)
{
    // The place comes from the index: with w = 69, index 70 is x 1, y 1, just inside the outline,
    // while index 69 is x 0 on the edge, where colour 8 does not count.
    int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w, h = static_cast<int>(px.size()) / w;
    bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
    return px[i] == INK || (px[i] == 8 && !edge);
}

TEST_F(PictureFiles, OverlaysAreCaptionFreeAndLetCaptionsShow)
{
    // Three checks per overlay: its own pixels carry no caption, none of its opaque pixels lands
    // on a button's caption, and drawing it changes the button.
    for (const Overlay& o : overlays()) {
        std::vector<uint8_t> sprite = pixels(o.id);
        int w = piece(o.id).w;
        int carried = 0;
        for (std::size_t i = 0; i < sprite.size(); ++i)
            carried += content(sprite, i, w);
        EXPECT_EQ(carried, 0) << o.id << " carries a caption";
        for (auto [pic, r] : o.targets) {
            SCOPED_TRACE(std::string(o.id) + " over (" + std::to_string(r.x) + "," + std::to_string(r.y) + ")");
            std::vector<uint8_t> button = pixels(pic == 'M' ? M() : B(), r);
            ASSERT_EQ(button.size(), sprite.size());
            int hidden = 0, ink = 0;
            for (std::size_t i = 0; i < button.size(); ++i)
                if (content(button, i, r.w)) {
                    ++ink;
                    hidden += sprite[i] != 0;
                }
            EXPECT_GT(ink, 0) << "the button shows no caption";
            EXPECT_EQ(hidden, 0) << "the overlay covers the caption";
            // If drawing the overlay left the button unchanged, a pressed button would look like a
            // normal one.
            EXPECT_NE(with_sprite(button, sprite), button) << "pressed looks like normal";
        }
    }
}

TEST_F(PictureFiles, ButtonsRestoredAsSpritesCoverTheOverlay)
{
    // The buttons at (512, 403), (512, 422) and (512, 441) are restored by drawing them as sprites
    // where 0 is transparent; a 0 under an opaque overlay pixel would let the overlay survive the
    // restore.
    std::vector<uint8_t> overlay = pixels("M035");
    for (int y : {403, 422, 441}) {
        std::vector<uint8_t> button = pixels(M(), {512, y, 128, 18});
        for (std::size_t i = 0; i < overlay.size(); ++i)
            if (overlay[i] != 0) {
                ASSERT_NE(button[i], 0) << "(512," << y << ") pixel " << i << " would keep the pressed look";
            }
    }
}

TEST_F(PictureFiles, StandardDialogBoxStretchesByItsMiddleColumns)
{
    Rect box = piece("M053");
    const struct {
        int from, to;
        uint8_t colour;
    } profile[] = {{0, 0, 5},   {1, 1, 21},   {2, 3, 40},   {4, 40, 32},  {41, 42, 26}, {43, 55, 0},
                   {56, 57, 40}, {58, 64, 32}, {65, 66, 26}, {67, 67, 21}, {68, 68, 5}};
    // Every column from 100 to 189 must show the same bands from top to bottom, e.g. rows 4 to 40
    // PAPER and rows 43 to 55 colour 0, so the box can be widened by repeating those columns.
    for (int col = 100; col <= 189; ++col)
        for (auto band : profile)
            for (int row = band.from; row <= band.to; ++row)
                ASSERT_EQ(M().at(box.x + col, box.y + row), band.colour) << "column " << col << " row " << row;
    // The text field and the places of the scroll indicators.
    for (uint8_t v : pixels(M(), {box.x + 90, box.y + 43, 115, 13}))
        ASSERT_EQ(v, 0);
    for (int x : {90, 170})
        for (uint8_t v : pixels(M(), {box.x + x, box.y + 34, 35, 5}))
            ASSERT_EQ(v, PAPER);
}

TEST_F(PictureFiles, ArrowsShareOneUpAndOneDownDesign)
{
    // B042 and B022 repeat B005's pixels, B055, B040 and M086 repeat B008's, and the two designs
    // must differ.
    for (const char* id : {"B042", "B022"})
        EXPECT_EQ(pixels(id), pixels("B005")) << id;
    for (const char* id : {"B055", "B040", "M086"})
        EXPECT_EQ(pixels(id), pixels("B008")) << id;
    EXPECT_NE(pixels("B005"), pixels("B008"));
    // The settings editor restores some small buttons from either image.
    EXPECT_EQ(pixels("B049"), pixels("B051"));
}

TEST_F(PictureFiles, EmptyBoxesAndWells)
{
    Rect format = piece("B001");
    // The four format flag boxes, 12x12 at x 72 and rows 12 to 66 in steps of 18, must hold only
    // colour 0.
    for (int y : {12, 30, 48, 66})
        for (uint8_t v : pixels(B(), {format.x + 72, format.y + y, 12, 12}))
            ASSERT_EQ(v, 0) << "format flag box at y " << y;
    // The check mark shapes sit in the attributes dialog's read-only and system boxes.
    Rect attr = piece("M009");
    // M026 and M028 equal what the picture already holds in the boxes at x 91, rows 28 and 45; the
    // boxes at rows 10, 62 and 79 must be colour 0.
    EXPECT_EQ(pixels("M026"), pixels(M(), {attr.x + 91, attr.y + 28, 12, 12}));
    EXPECT_EQ(pixels("M028"), pixels(M(), {attr.x + 91, attr.y + 45, 12, 12}));
    EXPECT_NE(pixels("M026"), pixels("M028"));
    for (int y : {10, 62, 79})
        for (uint8_t v : pixels(M(), {attr.x + 91, attr.y + y, 12, 12}))
            ASSERT_EQ(v, 0) << "attributes box at y " << y;
    // The drive list area.
    Rect drives = piece("B041");
    for (uint8_t v : pixels(B(), {drives.x + 36, drives.y + 28, 116, 64}))
        ASSERT_EQ(v, 0);
    // Title looks keep a clean strip for the header line.
    for (const char* id : {"M038", "M042"}) {
        Rect t = piece(id);
        for (uint8_t v : pixels(M(), {t.x + 8, t.y + 4, 249, 12}))
            ASSERT_EQ(v, 0) << id;
    }
}

TEST_F(PictureFiles, StatusStripAndInfoAreasArePaper)
{
    for (uint8_t v : pixels(M(), {18, 1, 575, 15}))
        ASSERT_EQ(v, PAPER);
    // The right selection summary is cleared wider than its area.
    for (uint8_t v : pixels(M(), {537, 356, 102, 26}))
        ASSERT_EQ(v, PAPER);
}

TEST_F(PictureFiles, WordsStandOnTheDialogFace)
{
    // Each label piece may hold only INK and PAPER, with at least one INK pixel.
    for (const char* id : {"M044", "M045", "M050", "M051", "M056", "M057", "M058", "M059", "M060", "M063",
                           "B003", "B011"}) {
        std::vector<uint8_t> v = pixels(id);
        auto paper = std::count(v.begin(), v.end(), PAPER);
        auto ink = std::count(v.begin(), v.end(), INK);
        EXPECT_GT(ink, 0) << id << " has no words";
        EXPECT_EQ(paper + ink, static_cast<long>(v.size())) << id << " is not ink on PAPER";
    }
    // The export title is the search title's first line.
    Rect search = piece("M059");
    Rect exp = piece("M060");
    // The export title piece starts 15 pixels right of the search title, on the same row.
    EXPECT_EQ(exp.x - search.x, 15);
    EXPECT_EQ(exp.y, search.y);
}

TEST_F(PictureFiles, PointerShapesPointFromTheirTopLeftPixel)
{
    // Shapes n = 1 to 14 are 17x17 cells 18 pixels apart from (339, 284); the top-left pixel is
    // opaque, the pixel 16 to its right transparent, at least one bottom corner transparent, and
    // more than 96 of the 289 pixels transparent.
    for (int n = 1; n <= 14; ++n) {
        Rect r{339 + (n - 1) * 18, 284, 17, 17};
        SCOPED_TRACE("shape " + std::to_string(n));
        EXPECT_NE(M().at(r.x, r.y), 0) << "the pointer position is its top-left pixel";
        EXPECT_EQ(M().at(r.x + 16, r.y), 0) << "transparent beside the tip";
        EXPECT_EQ(M().at(r.x, r.y + 16) == 0 || M().at(r.x + 16, r.y + 16) == 0, true);
        std::vector<uint8_t> v = pixels(M(), r);
        EXPECT_GT(std::count(v.begin(), v.end(), 0), 17 * 17 / 3);
    }
}

TEST_F(PictureFiles, FontCellsMatchTheFontTable)
{
    Rect font = piece("M064");
    // Cell of code c: k = c - 30, column k % 30, row k / 30 of 8x12 cells; code 32 gives k 2,
    // column 2 row 0, and code 90 gives k 60, column 0 row 2.
    auto cell = [&](int code) { return Rect{font.x + 8 * ((code - 30) % 30), font.y + 12 * ((code - 30) / 30), 8, 12}; };
    for (uint8_t v : pixels(M(), cell(32)))
        ASSERT_EQ(v, PANEL_PAPER);
    for (int code = 32; code <= 239; ++code) {
        Rect r = cell(code);
        for (int row = 0; row < 12; ++row)
            for (int col = 0; col < 8; ++col) {
                // A pixel must be inked exactly when its font bit is set, with 0x80 the leftmost
                // column, so the picture and qm_font8x12 draw the same glyphs.
                bool ink = M().at(r.x + col, r.y + row) != PANEL_PAPER;
                bool bit = qm_font8x12[code][row] & (0x80 >> col);
                ASSERT_EQ(ink, bit) << "code " << code << " row " << row << " column " << col;
            }
    }
    // Letters, digits and the text cursor have ink; 240..254 show as code 158.
    std::string need = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // 0x80 and 0x9E join the letters and digits in needing ink on at least two of their 12 rows.
    need += '\x80';
    need += '\x9E';
    for (unsigned char ch : need) {
        int rows = 0;
        for (int row = 0; row < 12; ++row)
            rows += qm_font8x12[ch][row] != 0;
        EXPECT_GE(rows, 2) << "code " << int(ch) << " is blank";
    }
    for (int row = 0; row < 12; ++row)
        EXPECT_EQ(qm_font8x12[32][row], 0);
}

TEST_F(PictureFiles, NamedPiecesAreTheAtlasPieces)
{
    // The names the program draws with stand for the pieces of the atlas.
    using namespace main_pic;
    const struct {
        const char* id;
        Rect named;
    } pieces[] = {
        {"M002", CLOSE_BOX},           {"M003", ABOUT_BUTTON},        {"M004", REREAD_LEFT},
        {"M005", REREAD_RIGHT},        {"M006", FIRST_PAGE_LEFT},     {"M007", SELECT_ALL},
        {"M008", FIRST_PAGE_RIGHT},    {"M010", COPY_L2R_PRESSED},    {"M011", SELECT_ALL_PRESSED},
        {"M012", EXCHANGE_PRESSED},    {"M013", ARROW_TO_LEFT},       {"M014", REREAD_PRESSED},
        {"M015", CLOSE_PRESSED},       {"M016", DESELECT_ALL},        {"M017", FIRST_PAGE_PRESSED},
        {"M018", LAST_PAGE_PRESSED},   {"M019", THUMB_TOP},           {"M020", THUMB_BOTTOM},
        {"M021", DESELECT_PRESSED},    {"M022", COPY_R2L_PRESSED},    {"M023", ABOUT_PRESSED},
        {"M024", INVERT_SELECTION},    {"M027", INVERT_PRESSED},      {"M029", GRID_OVERLAY_127},
        {"M031", SELECT_PATTERN},      {"M032", LEFT_INDICATOR},      {"M033", RIGHT_INDICATOR},
        {"M034", PATTERN_PRESSED},     {"M035", GRID_OVERLAY_128},    {"M038", TITLE_ACTIVE},
        {"M039", COPY_LEFT_TO_RIGHT},  {"M042", TITLE_INACTIVE},      {"M043", EXCHANGE_ARROW},
        {"M053", STANDARD_BOX},        {"M056", LABEL_PATTERN},       {"M061", BUTTON_OVERLAY_69},
        {"M062", COPY_RIGHT_TO_LEFT},  {"M064", FONT_BLOCK},          {"M085", DRIVE_BUTTON},
        {"M087", LAST_PAGE_LEFT},      {"M088", LAST_PAGE_RIGHT},     {"M093", grid_button(0, 0)},
        {"M097", grid_button(4, 0)},   {"M117", grid_button(4, 4)},   {"B004", box_pic::ABOUT_BOX},
        {"B027", box_pic::KEY_HELP_UPPER}, {"B054", box_pic::KEY_HELP_LOWER},
    };
    // Each named rectangle must match its atlas piece in x, y, w and h.
    for (const auto& p : pieces) {
        const Rect a = piece(p.id);
        EXPECT_TRUE(a.x == p.named.x && a.y == p.named.y && a.w == p.named.w && a.h == p.named.h) << p.id;
    }
    const Rect first_pointer = piece("M065"), last_pointer = piece("M078");
    // Pieces M065 to M078 are the pointer shapes, so the last must start at POINTER_X0 +
    // (POINTER_SHAPES - 1) * POINTER_STEP.
    EXPECT_EQ(first_pointer.x, POINTER_X0);
    EXPECT_EQ(first_pointer.y, POINTER_Y);
    EXPECT_EQ(first_pointer.w, POINTER_SIZE);
    EXPECT_EQ(last_pointer.x, POINTER_X0 + (POINTER_SHAPES - 1) * POINTER_STEP);
    // The key help's two pieces make the box the program saves and restores.
    EXPECT_EQ(box_pic::KEY_HELP_UPPER.h + box_pic::KEY_HELP_LOWER.h, KEY_HELP_PLACE.h);
    EXPECT_EQ(box_pic::ABOUT_BOX.w, ABOUT_PLACE.w);
    EXPECT_EQ(box_pic::ABOUT_BOX.h, ABOUT_PLACE.h);
}

TEST_F(PictureFiles, LettersLeaveTheCursorRowsFree)
{
    // The long-name box draws its cursor as a bar under the letter at the
    // insertion point; the letter must stay whole above it.
    const int bar_first = BOX_CURSOR_BAR.y - BOX_TEXT_Y;
    const int bar_last = bar_first + BOX_CURSOR_BAR.h - 1;
    ASSERT_LE(bar_last, 11);
    for (unsigned char ch : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefhiklmnorstuvwxz0123456789.:!?")) {
        for (int row = bar_first; row <= bar_last; ++row)
            EXPECT_EQ(qm_font8x12[ch][row], 0) << "'" << ch << "' row " << row;
    }
    // Letters with descenders keep their bodies above the bar.
    for (unsigned char ch : std::string("gjpqy"))
        for (int row = bar_first - 5; row < bar_first; ++row)
            EXPECT_NE(qm_font8x12[ch][row], 0) << "'" << ch << "' row " << row;
}

TEST_F(PictureFiles, GlyphsAreDistinct)
{
    // Any two printable characters must be told apart.
    std::map<std::vector<uint8_t>, int> seen;
    // The map key is a glyph's 12 rows, so a code repeating an earlier code's rows is reported
    // together with that earlier code.
    for (int code = 33; code <= 239; ++code) {
        if (code == 255 || (code >= 176 && code <= 223))
            continue;  // shades and box drawing repeat strokes by design
        std::vector<uint8_t> rows(qm_font8x12[code], qm_font8x12[code] + 12);
        auto [it, fresh] = seen.emplace(rows, code);
        EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " look the same";
    }
}

TEST_F(PictureFiles, PaletteIsTheShippedFirstPreset)
{
    // Start-up recomputes the preset entries from the configuration's current
    // preset; with the shipped file nothing may change colour.
    std::ifstream f(std::string(QM_BIN_DIR) + "/QMANAGER.CFG");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    Preset presets[8] = {};
    int32_t cur = 0;
    // The parsed current preset must be 1, and presets[0] is the one applied; recomputing it over
    // the box picture's palette must change no entry.
    parse_presets_text(text, presets, cur);
    ASSERT_EQ(cur, 1);
    uint8_t recomputed[768];
    std::memcpy(recomputed, B().palette, 768);
    compute_preset_palette(presets[0], recomputed);
    EXPECT_EQ(0, std::memcmp(recomputed, B().palette, 768));
}

TEST_F(PictureFiles, TextColoursReadOnEveryPaper)
{
    // Brightness on the 0 to 255 scale with weights 0.299, 0.587 and 0.114: INK must be more than
    // 100 darker than papers 0, 21, 24 and 32, colours 51 and 55 more than 80 darker than 21 and
    // 24.
    auto luminance = [&](int index) {
        const uint8_t* c = B().palette + index * 3;
        return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
    };
    for (int paper : {0, 21, 24, 32})
        EXPECT_GT(luminance(paper) - luminance(INK), 100) << "INK on " << paper;
    for (int ink : {51, 55})
        for (int paper : {21, 24})
            EXPECT_GT(luminance(paper) - luminance(ink), 80) << ink << " on " << paper;
    // The shade gradient runs from dark (25) to light (47).
    for (int i = 25; i < 47; ++i)
        EXPECT_LE(luminance(i), luminance(i + 1)) << i;
}

// Contrast of two palette entries as the web's accessibility rules measure
// it: relative luminance of the sRGB colours, (lighter + 0.05) / (darker + 0.05).
double contrast_ratio(const uint8_t* palette, int a, int b)
{
    // Each channel is linearised (up to 0.04045 divided by 12.92, above that raised to the power
    // 2.4) and weighted 0.2126, 0.7152, 0.0722; black on white gives (1 + 0.05) / (0 + 0.05) = 21,
    // equal colours give 1.
    auto luminance = [&](int index) {
        auto channel = [](uint8_t v) {
            const double c = v / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        const uint8_t* c = palette + index * 3;
        return 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every preset of the shipped configuration, as start-up computes its palette.
std::vector<std::vector<uint8_t>> preset_palettes(const uint8_t* file_palette, const std::string& config)
{
    Preset presets[8] = {};
    int32_t cur = 0;
    parse_presets_text(config, presets, cur);
    std::vector<std::vector<uint8_t>> out;
    // All eight slots are applied, each to a fresh copy of the file palette, so one preset's
    // changes never carry into the next.
    for (const Preset& p : presets) {
        std::vector<uint8_t> palette(file_palette, file_palette + 768);
        compute_preset_palette(p, palette.data());
        out.push_back(palette);
    }
    return out;
}

TEST_F(PictureFiles, EveryTextReadsOnItsPaperUnderEveryPreset)
{
    // The panel colours: NORMAL, DIRECTORIES, STRUCTURES and every
    // extension's colour, each on the paper of unselected and of selected rows.
    std::ifstream f(std::string(QM_BIN_DIR) + "/QMANAGER.CFG");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    Settings s;
    std::string log;
    std::array<bool, PROGRAM_COUNT> none{};
    parse_config_text(text, s, log, none);
    std::map<std::string, int> colours = {
        {"NORMAL", s.NORMAL}, {"DIRECTORIES", s.DIRECTORIES}, {"STRUCTURES", s.STRUCTURES}};
    const TypeTable& t = s.HighlightTable;
    // From index highlight_types the table holds zero-terminated "NAME=colour" strings ended by
    // 0xFF; an entry such as "TXT=51" sets colours["TXT"] to 51, a later entry of the same name
    // replaces the earlier one, and an entry without '=' is skipped.
    for (std::size_t p = s.highlight_types; p < t.size() && t[p] != 0xFF;) {
        std::string entry;
        for (; p < t.size() && t[p] != 0 && t[p] != 0xFF; ++p)
            entry += static_cast<char>(t[p]);
        ++p;
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos)
            colours[entry.substr(0, eq)] = std::atoi(entry.c_str() + eq + 1) & 0xFF;
    }
    // The three fixed names plus more than seven table entries show that the table was parsed.
    ASSERT_GT(colours.size(), 10u) << "the highlight table was not read";
    struct Pair {
        std::string what;
        int ink, paper;
    };
    std::vector<Pair> pairs;
    // Each colour is checked on 21, the panel paper, and on 24, the paper of selected rows.
    for (const auto& [name, ink] : colours) {
        pairs.push_back({name + " on the panel", ink, 21});
        pairs.push_back({name + " selected", ink, 24});
    }
    // Dialog texts on their face and in the fields; the key help's names
    // and texts on its bands; the drive list's rows, the current drive's
    // in its own colour, on the field and under the pointer.
    for (int paper : {0, 21, 24, 32, 36})
        pairs.push_back({"INK on " + std::to_string(paper), INK, paper});
    for (int paper : {32, 36})
        pairs.push_back({"key names on " + std::to_string(paper), 49, paper});
    for (int paper : {0, 24})
        pairs.push_back({"current drive on " + std::to_string(paper), 7, paper});

    const auto palettes = preset_palettes(B().palette, text);
    for (std::size_t n = 0; n < palettes.size(); ++n)
        for (const Pair& p : pairs) {
            const double ratio = contrast_ratio(palettes[n].data(), p.ink, p.paper);
            // Every pair needs a ratio of at least 4.5:1 under every preset.
            EXPECT_GE(ratio, 4.5) << "preset " << n + 1 << ": " << p.what << " (colour " << p.ink
                                  << "): " << ratio << ":1";
        }
}

// The blanker's rule, with a fixed random sequence.
std::vector<uint8_t> animate(std::vector<uint8_t> p, int frames)
{
    // A linear congruential generator from seed 11; rnd() returns bits 16 to 30, so 0 to 32767,
    // the same sequence on every run.
    uint32_t seed = 11;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    };
    auto at = [&](int x, int y) -> uint8_t& { return p[static_cast<std::size_t>(y) * 320 + x]; };
    // Values 23 to 54 count as burning neighbours.
    auto active = [](int v) { return v > 22 && v < 55; };
    float angle = 3.0f;
    for (int f = 0; f < frames; ++f) {
        angle += 0.05f;
        // S swings between 0 and 51536 with sin(angle) and T lies in 200 to 210 each frame; while
        // S exceeds 32767 the last branch cannot fire, since rnd() never reaches S.
        int S = static_cast<int>((std::sin(static_cast<double>(angle)) + 1) * 25768);
        int T = rnd() / 3024 + 200;
        // Only x 20 to 299 and y 10 to 189 change, in place and in scan order, so later cells see
        // this frame's earlier updates; neighbour reads reach one pixel into the frame, which is
        // never written.
        for (int y = 10; y <= 189; ++y)
            for (int x = 20; x <= 299; ++x) {
                int C = at(x, y), n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        n += (dx || dy) && active(at(x + dx, y + dy));
                // A lit cell below T grows by add[n] plus a random share: with n = 0 it gains
                // rnd() / 2048 (0 to 15) plus 2, with five or more burning neighbours div is 0 and
                // only add[n] applies; the cast wraps sums past 255.
                if (C > 0 && C < T) {
                    static const int div[9] = {2048, 8192, 4096, 4096, 8192, 0, 0, 0, 0};
                    static const int add[9] = {2, 4, 3, 0, 1, 1, 2, 3, 4};
                    at(x, y) = static_cast<uint8_t>(C + (div[n] ? rnd() / div[n] : 0) + add[n]);
                } else if (C == 0 && n > 1) {
                    at(x, y) = static_cast<uint8_t>(rnd() / 4500 + 1);
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if ((dx || dy) && active(at(x + dx, y + dy)))
                                ++at(x + dx, y + dy);
                } else if (C >= T && rnd() > S) {
                    at(x, y) = static_cast<uint8_t>(C + 1);
                }
            }
    }
    return p;
}

TEST_F(PictureFiles, BlankerAnimationKeepsLiving)
{
    // Counts the burning values, 23 to 54, inside the animated area.
    auto burning = [](const std::vector<uint8_t>& p) {
        int n = 0;
        for (int y = 10; y <= 189; ++y)
            for (int x = 20; x <= 299; ++x)
                n += p[static_cast<std::size_t>(y) * 320 + x] > 22 && p[static_cast<std::size_t>(y) * 320 + x] < 55;
        return n;
    };
    EXPECT_GT(burning(K().px), 100) << "the picture starts no fire";
    // Long after the first fires have left the screen.
    std::vector<uint8_t> later = animate(K().px, 1200);
    // After 1200 frames of the rule, more than 200 cells must still burn, twice the starting
    // threshold.
    EXPECT_GT(burning(later), 200) << "the animation died out";
    // The still frame stays as drawn.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (y < 10 || y > 189 || x < 20 || x > 299) {
                // Every pixel outside the animated area must equal the decoded picture.
                ASSERT_EQ(later[static_cast<std::size_t>(y) * 320 + x], K().at(x, y)) << x << "," << y;
            }
    // Value 255 turns into 0, so the palette's two ends meet.
    const uint8_t* pal = K().palette;
    int jump = 0;
    // Takes the largest channel difference between palette entries 254 and 0, which must stay
    // below 48.
    for (int k = 0; k < 3; ++k)
        jump = std::max(jump, std::abs(pal[254 * 3 + k] - pal[k]));
    EXPECT_LT(jump, 48);
}

}  // namespace
