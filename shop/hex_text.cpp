/*
 * Writes two digits per byte, high half first: 0x0A, 0xF3 become "0AF3"; a count of 0 gives an
 * empty string.
 */
#include "shop/hex_text.h"

#include "common/hex_digit.h"

namespace shop {

std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  text.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    text += common::HexDigitChar(bytes[i] >> 4);
    text += common::HexDigitChar(bytes[i]);
  }
  return text;
}

}  // namespace shop
