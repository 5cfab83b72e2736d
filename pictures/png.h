// A minimal PNG writer for the contact sheet: 8-bit RGB, stored (uncompressed)
// deflate blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
