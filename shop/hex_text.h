// Bytes as plain uppercase hex without separators, as the command line prints them everywhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace shop {

std::string HexBytes(const std::uint8_t* bytes, std::size_t count);

}  // namespace shop
