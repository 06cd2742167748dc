#include "common/printable.h"

#include "common/hex_digit.h"

namespace common {
namespace {

void AppendEscaped(std::string& shown, unsigned char byte) {
  shown += "\\x";
  shown += HexDigitCharLower(byte >> 4);
  shown += HexDigitCharLower(byte);
}

}  // namespace

std::string Printable(std::string_view text, bool lineBreaks) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if ((byte < 0x20 && !(lineBreaks && byte == '\n')) || byte == 0x7f) {
      AppendEscaped(shown, byte);
    } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
      // A C1 control (CSI among them) written in UTF-8, which a UTF-8 terminal obeys as its 8-bit form.
      AppendEscaped(shown, byte);
      AppendEscaped(shown, next);
      ++i;
    } else {
      shown += text[i];
    }
  }
  return shown;
}

}  // namespace common
