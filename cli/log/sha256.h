// SHA-256 of a byte string, as lowercase hex: the service log names the image a radio was given by it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cli::log {

std::string Sha256Hex(const std::vector<std::uint8_t>& bytes);

}  // namespace cli::log
