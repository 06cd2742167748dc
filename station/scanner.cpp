#include "station/scanner.h"

#include <utility>

namespace station {

std::optional<std::string> ScannerInput::Char(char c) {
  // The LF of a CR LF ending belongs to the scan the CR already ended.
  if (c == '\n' && afterCr_) {
    afterCr_ = false;
    return std::nullopt;
  }
  afterCr_ = c == '\r';
  if (c == '\r' || c == '\n' || c == '\t') return Ended();
  if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) text_ += c;
  return std::nullopt;
}

std::optional<std::string> ScannerInput::Ended() {
  if (text_.empty()) return std::nullopt;
  return std::exchange(text_, {});
}

}  // namespace station
