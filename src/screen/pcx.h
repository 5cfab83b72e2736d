// The picture file format: 8-bit, one-plane PCX pictures held in memory.
// Decoding skips the 128-byte header and reads run-length pixels; the palette
// is the last 768 bytes of the file. Encoding writes the screenshot's runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr std::size_t PCX_HEADER_SIZE = 128;
constexpr std::size_t PCX_PALETTE_SIZE = 768;

// Decodes the pixels of `file` into `pixels` (as many as the span holds) and
// copies the file's last 768 bytes into `palette`. A byte of 0xC0 or more is
// a count (low six bits) for the byte after it; a run that would pass the end
// of `pixels` is cut there and a count of 0 writes nothing. A short file
// yields what it holds: pixels it does not reach are 0, and a file of fewer
// than 768 bytes fills the palette from its start with the bytes it has.
// Returns the number of pixels the file provided.
std::size_t pcx_decode(std::span<const uint8_t> file, std::span<uint8_t> pixels,
                       uint8_t palette[768]);

// Encodes width x height pixels: the header, the runs (at most 63, continuing
// across rows; a lone pixel of 0xC0 or more is written as 0xC1 and itself),
// the byte 12 and the palette.
std::vector<uint8_t> pcx_encode(const uint8_t* pixels, int width, int height,
                                const uint8_t header[128], const uint8_t palette[768]);

// A ZSoft header for an 8-bit, one-plane picture of the given size with a
// 256-colour palette at the end of the file.
std::array<uint8_t, 128> pcx_make_header(int width, int height);
