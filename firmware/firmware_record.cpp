#include "firmware/firmware_record.h"

#include <cstdio>

#include "common/hex_digit.h"

namespace firmware {

std::uint8_t DecodeByte(const char* pair) {
  return static_cast<std::uint8_t>(common::HexDigitValue(pair[0]) * 16 + common::HexDigitValue(pair[1]));
}

void EncodeByte(std::uint8_t value, char* pair) {
  pair[0] = common::HexDigitChar(value >> 4);
  // HexDigitChar masks off the high nibble: 0xA7 gives 7 here.
  pair[1] = common::HexDigitChar(value);
}

std::string HexNumber(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

}  // namespace firmware
