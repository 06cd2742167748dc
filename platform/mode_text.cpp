/*
 * Turns a comma-separated line description such as "96,n,8,1,p" into LineSettings. The text is
 * split into fields, which are checked in order: baud, parity, data bits, stop bits, handshake.
 * The first bad field ends the parse with nothing returned, so a caller never gets half-filled
 * settings. Parity, data bits and stop bits may be empty or left off, which keeps the LineSettings
 * defaults.
 */
#include <cctype>
#include <charconv>
#include <vector>

#include "platform/line_settings.h"

namespace platform {
namespace {

// Empty fields are kept: "96,,8" gives "96", "" and "8". Empty text gives one empty field, so
// fields[0] exists for ParseModeText.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

std::optional<std::uint32_t> ParseNumber(std::string_view field) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars stops at the first character it cannot use, so the end check is what turns down
  // "96x"; a value past 32 bits fails through ec.
  if (ec != std::errc() || end != field.data() + field.size() || field.empty()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> ParseBaud(std::string_view field) {
  const auto value = ParseNumber(field);
  if (!value || *value == 0) return std::nullopt;
  // The old two-digit abbreviations of the mode command.
  switch (*value) {
    case 11: return 110;
    case 15: return 150;
    case 30: return 300;
    case 60: return 600;
    case 12: return 1200;
    case 24: return 2400;
    case 48: return 4800;
    case 96: return 9600;
    case 19: return 19200;
    default: return value;
  }
}

}  // namespace

std::optional<LineSettings> ParseModeText(std::string_view text) {
  const std::vector<std::string_view> fields = SplitFields(text);
  if (fields.size() > 5) return std::nullopt;
  LineSettings s;
  const auto baud = ParseBaud(fields[0]);
  if (!baud) return std::nullopt;
  s.baud = *baud;
  if (fields.size() > 1 && !fields[1].empty()) {
    if (fields[1].size() != 1) return std::nullopt;
    // toupper is undefined for a negative char, hence the cast.
    switch (std::toupper(static_cast<unsigned char>(fields[1][0]))) {
      case 'N': s.parity = Parity::kNone; break;
      case 'E': s.parity = Parity::kEven; break;
      case 'O': s.parity = Parity::kOdd; break;
      case 'M': s.parity = Parity::kMark; break;
      case 'S': s.parity = Parity::kSpace; break;
      default: return std::nullopt;
    }
  }
  if (fields.size() > 2 && !fields[2].empty()) {
    const auto bits = ParseNumber(fields[2]);
    if (!bits || *bits < 5 || *bits > 8) return std::nullopt;
    s.dataBits = static_cast<int>(*bits);
  }
  if (fields.size() > 3 && !fields[3].empty()) {
    // Counted in half bits, so that 1.5 stop bits is the whole number 3.
    if (fields[3] == "1") s.stopHalfBits = 2;
    else if (fields[3] == "1.5") s.stopHalfBits = 3;
    else if (fields[3] == "2") s.stopHalfBits = 4;
    else return std::nullopt;
  }
  // A fifth field names the handshake: x (XON/XOFF), p (hardware); the port always runs without one.
  if (fields.size() > 4) {
    if (fields[4].size() != 1) return std::nullopt;
    const int h = std::tolower(static_cast<unsigned char>(fields[4][0]));
    if (h != 'x' && h != 'p') return std::nullopt;
  }
  return s;
}

}  // namespace platform
