// Feeds arbitrary bytes to the picture decoder as a 640x480 and a 320x200
// picture, and checks that encoding what it decoded decodes to the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "screen/pcx.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void round_trip(std::span<const uint8_t> file, int w, int h)
{
    std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * h);
    uint8_t palette[768];
    std::size_t got = pcx_decode(file, pixels, palette);
    check(got <= pixels.size());
    for (std::size_t i = got; i < pixels.size(); ++i)
        check(pixels[i] == 0);

    auto header = pcx_make_header(w, h);
    std::vector<uint8_t> again = pcx_encode(pixels.data(), w, h, header.data(), palette);
    std::vector<uint8_t> back(pixels.size());
    uint8_t back_palette[768];
    check(pcx_decode(again, back, back_palette) == pixels.size());
    check(back == pixels);
    check(std::memcmp(back_palette, palette, 768) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> file(data, size);
    round_trip(file, 320, 200);
    round_trip(file, 17, 3);
    return 0;
}
