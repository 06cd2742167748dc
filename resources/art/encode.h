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

// A Windows icon file holding each picture as a PNG (sizes 1..256; 256 is stored as 0, as the format
// says).
struct IconImage {
  int size = 0;
  std::vector<std::uint8_t> png;
};
std::vector<std::uint8_t> Ico(const std::vector<IconImage>& images);

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace art
