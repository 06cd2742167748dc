// Picture files of a canvas: a Windows bitmap for the splash resource, PNG for the icons.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "resources/art/canvas.h"

namespace art {

// Bottom-up rows of blue, green, red, 24 bits per pixel, padded to 4 bytes.
std::vector<std::uint8_t> Bmp(const Canvas& c);
// 8-bit RGBA, compressed.
std::vector<std::uint8_t> Png(const Canvas& c);

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace art
