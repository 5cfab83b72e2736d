/*
 * Checks the PCX codec from both sides: pcx_make_header builds the header, pcx_encode writes
 * header, run-length pixel bytes, marker byte 12 and a 768-byte palette, and pcx_decode turns such
 * a file back into pixels and palette and returns how many pixels the runs supplied. The helpers
 * cut the run bytes out of an encoded file, or wrap hand-written runs in a zero header, so the
 * writer and the reader are each tested alone before the round trip joins them.
 */
#include "screen/pcx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// Entry i holds i * 7 cut to a byte, so neighbouring entries differ by 7 (mod 256) and a palette
// read from a shifted offset cannot compare equal.
std::array<uint8_t, 768> sample_palette()
{
    std::array<uint8_t, 768> pal{};
    for (std::size_t i = 0; i < pal.size(); ++i)
        pal[i] = static_cast<uint8_t>(i * 7);
    return pal;
}

// The encoded pixel bytes only: without header, byte 12 and palette.
std::vector<uint8_t> encoded_runs(const std::vector<uint8_t>& pixels, int width, int height)
{
    auto header = pcx_make_header(width, height);
    auto pal = sample_palette();
    auto file = pcx_encode(pixels.data(), width, height, header.data(), pal.data());
    // Even with no run bytes the file holds the 128-byte header, the marker and the palette; the
    // marker must sit exactly 769 bytes from the end for the slice below to hold only runs.
    EXPECT_GE(file.size(), 128u + 1 + 768);
    EXPECT_EQ(file[file.size() - 769], 12);
    return {file.begin() + 128, file.end() - 769};
}

// A file of a zero header, the given pixel bytes and, unless left out, byte 12
// and the sample palette.
std::vector<uint8_t> file_of(const std::vector<uint8_t>& runs, bool with_palette = true)
{
    auto pal = sample_palette();
    std::vector<uint8_t> file(128 + runs.size() + (with_palette ? 1 + pal.size() : 0), 0);
    std::copy(runs.begin(), runs.end(), file.begin() + 128);
    if (with_palette) {
        file[128 + runs.size()] = 12;
        std::copy(pal.begin(), pal.end(), file.end() - 768);
    }
    return file;
}

}  // namespace

TEST(PcxEncode, RunsOfTheWriter)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> runs;
    };
    // A byte with both top bits set is a count in its low six bits, so a run holds 1 to 63 pixels
    // and a lone pixel of 0xC0 or above must go out as a run of one; 65 nines become 0xFF 9 (63)
    // then 0xC2 9 (2).
    const Case cases[] = {
        {"lone high byte is a run of one", {0xC5}, {0xC1, 0xC5}},
        {"two equal neighbours", {7, 7}, {0xC2, 7}},
        {"three different low bytes", {1, 2, 3}, {1, 2, 3}},
        {"run cut at 63 then the rest", std::vector<uint8_t>(65, 9), {0xFF, 9, 0xC2, 9}},
        {"run then lone byte", {4, 4, 4, 5}, {0xC3, 4, 5}},
        {"lone 0xC0 escaped, 0xBF not", {0xC0, 0xBF}, {0xC1, 0xC0, 0xBF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(encoded_runs(c.pixels, static_cast<int>(c.pixels.size()), 1), c.runs);
    }
}

TEST(PcxEncode, OneColourScreenIsWholeRunsAcrossRows)
{
    std::vector<uint8_t> screen(640 * 480, 32);
    auto runs = encoded_runs(screen, 640, 480);
    // 640 * 480 = 307200 pixels = 4876 full runs of 63 plus one run of 12, so the writer carries
    // runs across row ends instead of restarting each row.
    ASSERT_EQ(runs.size(), 2u * (4876 + 1));
    for (std::size_t i = 0; i + 2 < runs.size(); i += 2) {
        ASSERT_EQ(runs[i], 0xC0 | 63) << "run " << i / 2;
        ASSERT_EQ(runs[i + 1], 32);
    }
    EXPECT_EQ(runs[runs.size() - 2], 0xC0 | 12);
    EXPECT_EQ(runs.back(), 32);
}

TEST(PcxDecode, CountsAndCuts)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> runs;
        std::size_t pixel_count;
        std::vector<uint8_t> pixels;
        std::size_t provided;
    };
    // A count of 0 still consumes its value byte, a run longer than the picture is cut, and the
    // return value counts the pixels written.
    const Case cases[] = {
        {"0xC1 0xC5 is one pixel 0xC5", {0xC1, 0xC5, 3}, 2, {0xC5, 3}, 2},
        {"count 0 writes nothing", {0xC0, 9, 5, 6}, 2, {5, 6}, 2},
        {"run cut at the end of the picture", {0xC5, 1}, 3, {1, 1, 1}, 3},
        {"plain bytes", {1, 2, 3}, 3, {1, 2, 3}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = file_of(c.runs);
        std::vector<uint8_t> pixels(c.pixel_count, 0xEE);
        uint8_t pal[768];
        EXPECT_EQ(pcx_decode(file, pixels, pal), c.provided);
        EXPECT_EQ(pixels, c.pixels);
        auto want = sample_palette();
        EXPECT_TRUE(std::equal(want.begin(), want.end(), pal));
    }
}

TEST(PcxDecode, ShortFilesYieldWhatTheyHold)
{
    uint8_t pal[768];
    std::vector<uint8_t> pixels(16, 0xEE);

    // Only a header and one run: the rest of the picture is 0.
    auto file = file_of({0xC3, 7, 0xC9}, false);  // the last count has no value byte
    // Without a palette the file is 131 bytes; the dangling 0xC9 supplies nothing, and pixels 3
    // onward come back 0 instead of the 0xEE fill.
    EXPECT_EQ(pcx_decode(file, pixels, pal), 3u);
    EXPECT_EQ(pixels[0], 7);
    EXPECT_EQ(pixels[2], 7);
    EXPECT_EQ(pixels[3], 0);
    // A file shorter than 768 bytes is copied to the palette's start with the rest zeroed: header
    // zeros, the three run bytes at 128 to 130, then 0.
    EXPECT_EQ(pal[0], 0);  // the 131-byte file lands at the palette's start
    EXPECT_EQ(pal[128], 0xC3);
    EXPECT_EQ(pal[131], 0);

    // Empty and header-less inputs decode nothing and do not crash.
    EXPECT_EQ(pcx_decode({}, pixels, pal), 0u);
    std::vector<uint8_t> tiny{1, 2, 3};
    EXPECT_EQ(pcx_decode(tiny, pixels, pal), 0u);
    // pixels[0] was 7 after the first decode; it is 0 now, so input without a header still clears
    // the output.
    EXPECT_EQ(pixels[0], 0);
}

TEST(PcxCodec, RoundTripKeepsPixelsAndPalette)
{
    const int w = 37, h = 11;
    std::vector<uint8_t> pixels(w * h);
    // Every third group of five pixels is 0xC7, forcing escaped runs; the others spread values
    // below and above 0xC0.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i / 5) % 3 == 0 ? 0xC7 : (i * 31) % 256);
    auto header = pcx_make_header(w, h);
    auto pal = sample_palette();
    auto file = pcx_encode(pixels.data(), w, h, header.data(), pal.data());

    std::vector<uint8_t> back(pixels.size());
    uint8_t back_pal[768];
    EXPECT_EQ(pcx_decode(file, back, back_pal), pixels.size());
    EXPECT_EQ(back, pixels);
    EXPECT_TRUE(std::equal(pal.begin(), pal.end(), back_pal));
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
}

TEST(PcxHeader, DescribesAnEightBitOnePlanePicture)
{
    // The standard PCX header fields: manufacturer 10, version 5, encoding 1, 8 bits per pixel, an
    // inclusive window from (0,0) to (639,479), one plane, 640 bytes per line, palette type 1,
    // with 16-bit fields little-endian.
    auto h = pcx_make_header(640, 480);
    auto le16 = [&](int at) { return h[at] | (h[at + 1] << 8); };
    EXPECT_EQ(h[0], 10);
    EXPECT_EQ(h[1], 5);
    EXPECT_EQ(h[2], 1);
    EXPECT_EQ(h[3], 8);
    EXPECT_EQ(le16(4), 0);
    EXPECT_EQ(le16(6), 0);
    EXPECT_EQ(le16(8), 639);
    EXPECT_EQ(le16(10), 479);
    EXPECT_EQ(h[65], 1);
    EXPECT_EQ(le16(66), 640);
    EXPECT_EQ(le16(68), 1);
}
