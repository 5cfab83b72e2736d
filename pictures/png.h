// A minimal PNG writer for the contact sheet and the icons: 8-bit RGB or
// RGBA (channels 3 or 4), stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
               int channels = 3);
