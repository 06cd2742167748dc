#include "common/printable.h"

#include "common/hex_digit.h"

namespace common {

std::string Printable(std::string_view text, bool lineBreaks) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && !(lineBreaks && c == '\n')) || byte == 0x7f) {
      shown += "\\x";
      shown += HexDigitCharLower(byte >> 4);
      shown += HexDigitCharLower(byte);
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace common
