// The --port value of hlx520-flash and the cause line of a port that cannot be opened.
#include "cli/port_option.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/files.h"
#include "link/radio_com.h"
#include "platform/port_map.h"
#include "platform/posix/owning_group.h"
#include "platform/posix/sysfs_port.h"
#include "platform/posix/uucp_lock.h"

namespace cli {
namespace {

// Programs that hold the port, as "name (pid N)".
std::string Holders(const std::vector<platform::Holder>& holders) {
  std::string text;
  for (const platform::Holder& h : holders) {
    text += (text.empty() ? "" : ", ") + (h.name.empty() ? "a program" : h.name) + " (pid " + std::to_string(h.pid) + ")";
  }
  return text;
}

// A udev rule that lets the dialout group use the device: by vendor and product for a USB adapter,
// by kernel name otherwise.
std::string UdevRule(const std::string& path) {
  std::optional<platform::TtyFacts> facts;
  if (const std::optional<DeviceNode> node = DeviceNodeOf(path)) facts = platform::TtyOfDevice(node->major, node->minor);
  std::string match;
  if (facts && !facts->vendorId.empty()) {
    match = "ATTRS{idVendor}==\"" + facts->vendorId + "\", ATTRS{idProduct}==\"" + facts->productId + "\"";
  } else {
    const std::string name = facts ? facts->name : path.substr(path.rfind('/') + 1);
    match = "KERNEL==\"" + name + "\"";
  }
  return "SUBSYSTEM==\"tty\", " + match + ", GROUP=\"dialout\", MODE=\"0660\"";
}

}  // namespace

int ResolvePort(const std::string& port) {
  if (!port.empty() && port.find_first_not_of("0123456789") == std::string::npos) {
    int n = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
    return ec == std::errc() && end == port.data() + port.size() && n >= 1 && n <= kMaxPortNumber ? n : 0;
  }
  if (port.find('/') == std::string::npos) return 0;
  return platform::MachinePorts().NumberFor(port);
}

std::string OpenCauseText(const std::string& path, platform::SerialError error, const platform::FailureCause& cause) {
  switch (error) {
    case platform::SerialError::kBusy:
      if (!cause.holders.empty()) return path + " is busy: held by " + Holders(cause.holders);
      if (cause.lockPid != 0) {
        return path + " is busy: the lock file " + platform::kDefaultLockDir + "/" + platform::LockFileName(path) +
               " names pid " + std::to_string(cause.lockPid);
      }
      // Nobody holds it that we can see: most often the exclusive flag of an updater that was killed while
      // another program kept the line open.
      return path + " is busy, but no program that holds it can be seen: a previous updater may have been " +
             "killed while the other side kept the line open; close the program on the other side, or unplug " +
             "and replug the cable, to free the port";
    case platform::SerialError::kDenied:
      if (const auto group = platform::GroupWithAccess(path)) {
        return "permission denied on " + path + ": join the group " + *group + " (usermod -aG " + *group +
               " $USER) and log in again";
      }
      return "permission denied on " + path + ": a udev rule must grant access, e.g. in /etc/udev/rules.d/70-hlx520.rules: " +
             UdevRule(path);
    case platform::SerialError::kNotFound:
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

bool ReportOpenCause() {
  const radio_link::CRadioCom& link = radio_link::TheLink();
  const std::string text = OpenCauseText(link.LastPath(), link.LastOpenError(), link.LastOpenCause());
  if (!text.empty()) std::fprintf(stderr, "hlx520-flash: %s\n", text.c_str());
  return !text.empty();
}

}  // namespace cli
