#include "firmware/firmware_record.h"

#include "common/hex_digit.h"

namespace firmware {

std::uint8_t DecodeByte(const char* pair) {
  return static_cast<std::uint8_t>(common::HexDigitValue(pair[0]) * 16 + common::HexDigitValue(pair[1]));
}

void EncodeByte(std::uint8_t value, char* pair) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  pair[0] = kDigits[value >> 4];
  pair[1] = kDigits[value & 0x0F];
}

}  // namespace firmware
