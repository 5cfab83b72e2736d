#include "screen/pcx.h"

#include <algorithm>
#include <cstring>

std::size_t pcx_decode(std::span<const uint8_t> file, std::span<uint8_t> pixels,
                       uint8_t palette[768])
{
    std::size_t out = 0;
    std::size_t in = PCX_HEADER_SIZE;
    while (out < pixels.size() && in < file.size()) {
        uint8_t b = file[in++];
        if ((b & 0xC0) != 0xC0) {
            pixels[out++] = b;
            continue;
        }
        if (in >= file.size())
            break;  // a count byte with nothing after it
        uint8_t v = file[in++];
        std::size_t n = std::min<std::size_t>(b & 0x3F, pixels.size() - out);
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(out), n, v);
        out += n;
    }
    std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(out), pixels.end(), uint8_t{0});

    std::memset(palette, 0, PCX_PALETTE_SIZE);
    std::size_t have = std::min(file.size(), PCX_PALETTE_SIZE);
    if (have > 0)
        std::memcpy(palette, file.data() + (file.size() - have), have);
    return out;
}

std::vector<uint8_t> pcx_encode(const uint8_t* pixels, int width, int height,
                                const uint8_t header[128], const uint8_t palette[768])
{
    std::size_t count = width > 0 && height > 0
                            ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height)
                            : 0;
    std::vector<uint8_t> out(header, header + PCX_HEADER_SIZE);
    out.reserve(PCX_HEADER_SIZE + count + 1 + PCX_PALETTE_SIZE);
    std::size_t p = 0;
    while (p < count) {
        uint8_t v = pixels[p];
        if (p + 1 < count && pixels[p + 1] == v) {
            std::size_t n = 1;
            while (n < 63 && p + n < count && pixels[p + n] == v)
                ++n;
            out.push_back(static_cast<uint8_t>(0xC0 | n));
            out.push_back(v);
            p += n;
        } else {
            if (v >= 0xC0)
                out.push_back(0xC1);
            out.push_back(v);
            ++p;
        }
    }
    out.push_back(12);
    out.insert(out.end(), palette, palette + PCX_PALETTE_SIZE);
    return out;
}

namespace {

void put_le16(std::array<uint8_t, 128>& h, std::size_t at, int value)
{
    h[at] = static_cast<uint8_t>(value & 0xFF);
    h[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

std::array<uint8_t, 128> pcx_make_header(int width, int height)
{
    std::array<uint8_t, 128> h{};
    h[0] = 10;  // ZSoft
    h[1] = 5;   // version 3.0 and later: 256-colour palette at the end
    h[2] = 1;   // run-length encoding
    h[3] = 8;   // bits per pixel per plane
    put_le16(h, 4, 0);           // xmin
    put_le16(h, 6, 0);           // ymin
    put_le16(h, 8, width - 1);   // xmax
    put_le16(h, 10, height - 1); // ymax
    put_le16(h, 12, 72);         // horizontal resolution (dpi)
    put_le16(h, 14, 72);         // vertical resolution
    // 16..63: the 16-colour palette, unused at 8 bits; 64: reserved.
    h[65] = 1;                   // planes
    put_le16(h, 66, width);      // bytes per scan line (the runs are not padded)
    put_le16(h, 68, 1);          // palette holds colours
    put_le16(h, 70, width);      // screen size the picture was made for
    put_le16(h, 72, height);
    return h;
}
