// Comparing the line settings asked for with those a driver kept: some adapters accept a request and
// quietly run another frame, which the radio would then answer with noise.
#include <string>

#include "platform/line_settings.h"

namespace platform {
namespace {

std::string ParityName(Parity p) {
  switch (p) {
    case Parity::kNone: return "none";
    case Parity::kEven: return "even";
    case Parity::kOdd: return "odd";
    case Parity::kMark: return "mark";
    case Parity::kSpace: return "space";
  }
  return "unknown";
}

std::string StopBitsName(int halfBits) { return halfBits == 3 ? "1.5" : std::to_string(halfBits / 2); }

std::string Differs(const char* what, const std::string& asked, const std::string& kept) {
  return std::string(what) + ": " + asked + " asked, " + kept + " kept";
}

}  // namespace

std::string SettingNotTaken(const LineSettings& asked, const LineSettings& kept, bool flowControl, bool frameFixed) {
  if (asked.baud != kept.baud) {
    return Differs("speed", std::to_string(asked.baud), kept.baud == 0 ? "another" : std::to_string(kept.baud));
  }
  if (!frameFixed && asked.dataBits != kept.dataBits) {
    return Differs("data bits", std::to_string(asked.dataBits), std::to_string(kept.dataBits));
  }
  if (!frameFixed && asked.parity != kept.parity) {
    return Differs("parity", ParityName(asked.parity), ParityName(kept.parity));
  }
  if (asked.stopHalfBits != kept.stopHalfBits) {
    return Differs("stop bits", StopBitsName(asked.stopHalfBits), StopBitsName(kept.stopHalfBits));
  }
  if (flowControl) return Differs("flow control", "none", "on");
  return {};
}

}  // namespace platform
