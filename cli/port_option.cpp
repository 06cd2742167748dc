// The --port value of hlx520-flash and the cause line of a port that cannot be opened.
#include "cli/port_option.h"

#include <cstdio>
#include <string>

#include "link/radio_com.h"
#include "platform/device_holders.h"
#include "platform/owning_group.h"
#include "platform/port_map.h"
#include "platform/serial_error.h"

namespace cli {
namespace {

bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() <= 3 && s.find_first_not_of("0123456789") == std::string::npos;
}

// Programs that have `path` open, as "name (pid N)".
std::string Holders(const std::string& path) {
  std::string holders;
  for (const platform::Holder& h : platform::FindHolders(path)) {
    holders += (holders.empty() ? "" : ", ") + h.name + " (pid " + std::to_string(h.pid) + ")";
  }
  return holders;
}

}  // namespace

int ResolvePort(const std::string& port) {
  if (AllDigits(port)) {
    const int n = std::stoi(port);
    return n >= 1 && n <= kMaxPortNumber ? n : 0;
  }
  int n = platform::PortMap().NumberOf(port);
  for (int k = 1; n == 0 && k <= kMaxPortNumber; ++k) {
    if (platform::PortPath(k).empty()) n = k;
  }
  if (n != 0) platform::PinPort(n, port);
  return n;
}

void ReportOpenCause() {
  const radio_link::CRadioCom& link = radio_link::TheLink();
  const std::string& path = link.LastPath();
  switch (link.LastOpenError()) {
    case platform::SerialError::kBusy: {
      const std::string holders = Holders(path);
      std::fprintf(stderr, "hlx520-flash: %s is busy: held by %s\n", path.c_str(),
                   holders.empty() ? "another program" : holders.c_str());
      break;
    }
    case platform::SerialError::kDenied: {
      const std::string group = platform::OwningGroup(path).value_or("dialout");
      std::fprintf(stderr, "hlx520-flash: permission denied on %s: join the group %s (usermod -aG %s $USER) and log in again\n",
                   path.c_str(), group.c_str(), group.c_str());
      break;
    }
    case platform::SerialError::kNotFound:
      std::fprintf(stderr, "hlx520-flash: no such device: %s\n", path.empty() ? "(no device has this COM number)" : path.c_str());
      break;
    default:
      break;
  }
}

}  // namespace cli
