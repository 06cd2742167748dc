// The frame and speed a serial line runs with, read from the classic mode text and compared with what a
// driver kept.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class Parity : char { kNone = 'N', kEven = 'E', kOdd = 'O', kMark = 'M', kSpace = 'S' };

// Stop bits in half bits, so that 1.5 is representable: 2 = one, 3 = one and a half, 4 = two.
struct LineSettings {
  std::uint32_t baud = 9600;
  Parity parity = Parity::kNone;
  int dataBits = 8;
  int stopHalfBits = 2;

  int StopBits() const { return stopHalfBits / 2; }
  bool operator==(const LineSettings&) const = default;
};

// Reads a mode text the way the classic device-control-block builder does: "baud,parity,data,stop" with
// blanks removed by the caller. Parity is a letter (N, E, O, M, S, either case), data bits 5 to 8, stop
// bits 1, 1.5 or 2; trailing fields may be left out (N, 8, 1). Two-digit speeds are the old abbreviations
// (96 = 9600, 19 = 19200). Returns nothing for text it cannot read.
std::optional<LineSettings> ParseModeText(std::string_view text);

// The first line setting a driver did not take, described for the operator ("stop bits: 2 asked, 1
// kept"); empty when every setting took. `flowControl` is whether the driver left any flow control on.
// A device whose frame is fixed (a pseudo-terminal always runs 8 data bits without parity) is compared
// on speed, stop bits and flow control only.
std::string SettingNotTaken(const LineSettings& asked, const LineSettings& kept, bool flowControl, bool frameFixed);

}  // namespace platform
