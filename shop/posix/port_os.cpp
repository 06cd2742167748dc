// Ports on POSIX are device paths; a busy port names who holds it, a refused one the group or udev rule
// that grants access.
#include "shop/port_os.h"

#include "shop/doctor/posix/udev_target.h"
#include "shop/files.h"
#include "common/printable.h"
#include "platform/port_map.h"
#include "platform/posix/owning_group.h"
#include "platform/posix/uucp_lock.h"

namespace shop::port_os {
namespace {

// Any process may name itself, so a name reaches the terminal with its control characters escaped.
// Programs that hold the port, as "name (pid N)".
std::string Holders(const std::vector<platform::Holder>& holders) {
  std::string text;
  for (const platform::Holder& h : holders) {
    text += (text.empty() ? "" : ", ") + (h.name.empty() ? "a program" : common::Printable(h.name)) + " (pid " +
            std::to_string(h.pid) + ")";
  }
  return text;
}

// The lock file that keeps the port, and what is known of its owner.
std::string LockText(const std::string& path, const platform::FailureCause& cause) {
  const std::string file = std::string(platform::kDefaultLockDir) + "/" + platform::LockFileName(path);
  const platform::LockFileFacts& facts = cause.lockFile;
  const std::string user = facts.user.empty() ? "" : " (owned by " + common::Printable(facts.user) + ")";
  if (facts.unknownOwner) {
    return path + " is busy: the lock file " + file + user + " is held by an unknown owner: it is no regular file";
  }
  if (facts.stale) {
    // A lock that names no pid (empty or zero-filled, as a crash before its text reached the disk leaves it)
    // is said to be so, not taken for the lock of a process 0.
    const std::string why = cause.lockPid > 0 ? "is stale (pid " + std::to_string(cause.lockPid) + " no longer runs)"
                                              : "names no process (it holds no pid)";
    return path + " is busy: the lock file " + file + " " + why + " but belongs to " +
           (facts.user.empty() ? "another user" : common::Printable(facts.user)) + " and cannot be removed by this user";
  }
  return path + " is busy: the lock file " + file + " names pid " + std::to_string(cause.lockPid);
}

}  // namespace

platform::PortInfo PortOfName(const std::string& port) {
  if (port.find('/') == std::string::npos) return {};
  return platform::MachinePorts().PortFor(port);
}

std::string NotForRadioText(const std::string& path) {
  if (path.empty()) return {};
  const std::string name = platform::MachinePorts().KernelConsoleOf(path);
  if (name.empty()) return {};
  return name + " is the kernel's console (console=" + name + "), not free for a radio; use another serial port, " +
         "or start the system without console=" + name;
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
  return "permission denied on " + path + ": a udev rule must grant access, e.g. in " + doctor::kCableRulesFile + ": " +
         doctor::AccessRule(doctor::RuleTargetOf(path));
}

}  // namespace shop::port_os
