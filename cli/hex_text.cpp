/*
 * Turns bytes into uppercase hex, high digit first and without separators: 0x3E, 0x0A give 3E0A.
 */
#include "cli/hex_text.h"

namespace cli {

std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace cli
