// The --port value of hlx520-flash and the cause line of a port that cannot be opened.
#include "cli/port_option.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/port_os.h"
#include "link/radio_com.h"

namespace cli {

int ResolvePort(const std::string& port) {
  // Only digits get in here; a sign or a letter sends the text to NumberOfName instead. 007 gives
  // 7, while 0, 256 and a number too large for int, which from_chars reports in ec, give 0.
  if (!port.empty() && port.find_first_not_of("0123456789") == std::string::npos) {
    int n = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
    return ec == std::errc() && end == port.data() + port.size() && n >= 1 && n <= kMaxPortNumber ? n : 0;
  }
  return port_os::NumberOfName(port);
}

std::string OpenCauseText(const std::string& path, platform::SerialError error, const platform::FailureCause& cause) {
  switch (error) {
    case platform::SerialError::kBusy:
      return port_os::BusyText(path, cause);
    case platform::SerialError::kDenied:
      return port_os::DeniedText(path);
    case platform::SerialError::kNotFound:
      // An empty path would leave the line without a subject, so the text in brackets takes its
      // place.
      return "no such device: " + (path.empty() ? std::string("(no device has this COM number)") : path);
    case platform::SerialError::kNotATerminal:
      return path + ": not a serial port";
    case platform::SerialError::kUnsupported:
      return path + " did not take the line settings" + (cause.setting.empty() ? "" : ": " + cause.setting);
    case platform::SerialError::kNone:
      return {};
    default:
      return path + ": " + platform::Describe(error);
  }
}

// Reads what the shared link keeps of its last open, so it tells of that attempt and no earlier
// one.
std::string LinkOpenCause() {
  const radio_link::CRadioCom& link = radio_link::TheLink();
  return OpenCauseText(link.LastPath(), link.LastOpenError(), link.LastOpenCause());
}

// True when a line was printed; with no error kept, kNone gives an empty text and nothing is
// written.
bool ReportOpenCause() {
  const std::string text = LinkOpenCause();
  if (!text.empty()) std::fprintf(stderr, "hlx520-flash: %s\n", text.c_str());
  return !text.empty();
}

}  // namespace cli
