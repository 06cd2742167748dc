// Ports on POSIX are device paths; a busy port names who holds it, a refused one the group or udev rule
// that grants access.
#include "cli/port_os.h"

#include <optional>

#include "cli/files.h"
#include "common/hex_digit.h"
#include "platform/port_map.h"
#include "platform/posix/owning_group.h"
#include "platform/posix/sysfs_port.h"
#include "platform/posix/uucp_lock.h"

namespace cli::port_os {
namespace {

// Any process may name itself, so a name reaches the terminal with its control characters shown as \xHH:
// an escape sequence or a line break in it could otherwise paint a line of its own.
std::string Printable(const std::string& name) {
  std::string text;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '\\') {
      text += std::string("\\x") + common::HexDigitCharLower(byte >> 4) + common::HexDigitCharLower(byte);
    } else {
      text += c;
    }
  }
  return text;
}

// Programs that hold the port, as "name (pid N)".
std::string Holders(const std::vector<platform::Holder>& holders) {
  std::string text;
  for (const platform::Holder& h : holders) {
    text += (text.empty() ? "" : ", ") + (h.name.empty() ? "a program" : Printable(h.name)) + " (pid " +
            std::to_string(h.pid) + ")";
  }
  return text;
}

// The lock file that keeps the port, and what is known of its owner.
std::string LockText(const std::string& path, const platform::FailureCause& cause) {
  const std::string file = std::string(platform::kDefaultLockDir) + "/" + platform::LockFileName(path);
  const platform::LockFileFacts& facts = cause.lockFile;
  const std::string user = facts.user.empty() ? "" : " (owned by " + Printable(facts.user) + ")";
  if (facts.unknownOwner) {
    return path + " is busy: the lock file " + file + user + " is held by an unknown owner: it is no regular file";
  }
  if (facts.stale) {
    return path + " is busy: the lock file " + file + " is stale (pid " + std::to_string(cause.lockPid) +
           " no longer runs) but belongs to " + (facts.user.empty() ? "another user" : Printable(facts.user)) +
           " and cannot be removed by this user";
  }
  return path + " is busy: the lock file " + file + " names pid " + std::to_string(cause.lockPid);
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

platform::PortInfo PortOfName(const std::string& port) {
  if (port.find('/') == std::string::npos) return {};
  return platform::MachinePorts().PortFor(port);
}

std::string BusyText(const std::string& path, const platform::FailureCause& cause) {
  if (!cause.holders.empty()) return path + " is busy: held by " + Holders(cause.holders);
  if (cause.lockPid != 0 || cause.lockFile.unknownOwner || cause.lockFile.stale) return LockText(path, cause);
  // Nobody holds it that we can see: most often the exclusive flag of an updater that was killed while
  // another program kept the line open.
  return path + " is busy, but no program that holds it can be seen: a previous updater may have been " +
         "killed while the other side kept the line open; close the program on the other side, or unplug " +
         "and replug the cable, to free the port";
}

std::string DeniedText(const std::string& path) {
  if (const auto group = platform::GroupWithAccess(path)) {
    return "permission denied on " + path + ": join the group " + *group + " (usermod -aG " + *group +
           " $USER) and log in again";
  }
  return "permission denied on " + path + ": a udev rule must grant access, e.g. in /etc/udev/rules.d/70-hlx520.rules: " +
         UdevRule(path);
}

}  // namespace cli::port_os
