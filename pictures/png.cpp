/*
 * Writes a PNG file with no real compression. Each row gets a leading filter byte of 0. The rows
 * are wrapped in a zlib stream made of stored deflate blocks and closed by an Adler-32 sum. That
 * stream becomes the IDAT chunk, placed between the signature, IHDR and IEND. Each chunk carries a
 * big-endian length and a CRC-32.
 */
#include "pictures/png.h"

#include <array>
#include <fstream>

namespace {

// Table-driven reflected CRC-32 with polynomial 0xEDB88320. The table is built once, on the first
// call. The input and output are inverted, so passing an earlier result as `crc` continues that
// sum over more data.
uint32_t crc32(const uint8_t* data, std::size_t len, uint32_t crc = 0)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < len; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Big-endian: shifts 24, 16, 8, 0 put the most significant byte first.
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts only the data, not the type or the CRC.
    put32(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the four type bytes and the data, so the position after the length is kept as
    // its start.
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
               int channels)
{
    // `rgb` must hold at least height*stride bytes, because rows are copied from it without
    // checks.
    const int stride = width * channels;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (stride + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        auto row = rgb.begin() + static_cast<std::ptrdiff_t>(y) * stride;
        raw.insert(raw.end(), row, row + stride);
    }
    // zlib stream of stored blocks.
    std::vector<uint8_t> z{0x78, 0x01};
    // Adler-32 over the filtered rows: `a` starts at 1, and both sums are reduced modulo 65521.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // The `pos == 0` test writes one empty final block when there are no rows. With 100000 raw
    // bytes, the blocks hold 65535 and then 34465 bytes, and only the second is marked last.
    for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        bool last = pos + n >= raw.size();
        // Header byte: bit 0 marks the final block, and type 00 means stored.
        z.push_back(last ? 1 : 0);
        // LEN and its ones' complement NLEN, each little-endian, unlike the big-endian PNG fields.
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        if (last)
            break;
    }
    // The Adler-32 sum goes after the last block, big-endian, with `b` in the high half.
    put32(z, (b << 16) | a);

    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(width));
    put32(ihdr, static_cast<uint32_t>(height));
    // Colour type 6 is RGBA; any `channels` other than 4 gives type 2, which is RGB.
    const uint8_t colour_type = channels == 4 ? 6 : 2;
    // Bit depth 8, followed by compression, filter and interlace methods, all 0.
    ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // True only when the stream is still good after opening and writing.
    return static_cast<bool>(f);
}
