/*
 * Finds the processes that hold a character device by comparing device numbers. The device is
 * looked up once; then each numbered folder of the process table has its descriptor links followed
 * until one leads to that number. On a pseudo-terminal a process that matched is checked again for
 * the master side and dropped if it holds it. Those left are given a program name and sorted.
 */
#include "platform/posix/device_holders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/posix/doctor_parsers.h"

namespace platform {
namespace {

// A process folder's name is its pid; every other name in the table is something else.
std::optional<int> PidOf(const std::string& name) {
  int pid = 0;
  const char* end = name.data() + name.size();
  const auto [ptr, ec] = std::from_chars(name.data(), end, pid);
  // from_chars accepts a minus sign and stops quietly at the first non-digit, so both are tested
  // here: "-5" and "12a" are refused, as is a number too large for int.
  if (name.empty() || name[0] == '-' || ec != std::errc() || ptr != end) return std::nullopt;
  return pid;
}

bool LeadsToDevice(const FileTree& tree, const std::string& link, dev_t device) {
  // Stat follows the link to what is open. The type is tested first because a block device may
  // carry the same number.
  const std::optional<struct stat> st = tree.Stat(link);
  return st && S_ISCHR(st->st_mode) && st->st_rdev == device;
}

constexpr unsigned kPtySlaveMajor = 136;
constexpr unsigned kPtySlaveMajors = 8;
const dev_t kPtmx = makedev(5, 2);

// Whether the process holds the master side of pseudo-terminal `index`: a descriptor on the
// multiplexer whose descriptor information names that terminal.
bool HoldsPtyMaster(const FileTree& tree, const std::string& processDir, const std::vector<std::string>& fds, long index) {
  for (const std::string& fd : fds) {
    if (!LeadsToDevice(tree, processDir + "/fd/" + fd, kPtmx)) continue;
    // Information that cannot be read counts as empty text and gives -1, which matches no
    // terminal, as indexes start at 0.
    if (TtyIndexOfFdInfo(tree.Read(processDir + "/fdinfo/" + fd).value_or("")) == index) return true;
  }
  return false;
}

}  // namespace

std::optional<long> PseudoTerminalIndex(unsigned major, unsigned minor) {
  if (major < kPtySlaveMajor || major >= kPtySlaveMajor + kPtySlaveMajors) return std::nullopt;
  // Each major carries 256 minors, so 137:3 is (137 - 136) * 256 + 3 = 259.
  return static_cast<long>((major - kPtySlaveMajor) * 256 + minor);
}

std::string ProgramName(const FileTree& tree, const std::string& processDir) {
  const std::string name = ProgramOfCommandLine(tree.Read(processDir + "/cmdline").value_or(""));
  // A command line that cannot be read, or whose first word ends in a slash, also leaves the name
  // empty and falls back to comm.
  return name.empty() ? tree.FirstLine(processDir + "/comm") : name;
}

std::vector<Holder> FindHolders(const std::string& devicePath, const std::string& procRoot) {
  return FindHolders(SystemFiles(), devicePath, procRoot);
}

std::vector<Holder> FindHolders(const FileTree& tree, const std::string& devicePath, const std::string& procRoot) {
  std::vector<Holder> holders;
  const std::optional<struct stat> target = tree.Stat(devicePath);
  if (!target || !S_ISCHR(target->st_mode)) return holders;
  const std::optional<long> ptyIndex = PseudoTerminalIndex(::major(target->st_rdev), ::minor(target->st_rdev));
  for (const std::string& pid : tree.Names(procRoot)) {
    const std::optional<int> number = PidOf(pid);
    if (!number || *number == ::getpid()) continue;
    const std::string processDir = procRoot + "/" + pid;
    const std::vector<std::string> fds = tree.Names(processDir + "/fd");
    const bool holds = std::any_of(fds.begin(), fds.end(), [&](const std::string& fd) {
      return LeadsToDevice(tree, processDir + "/fd/" + fd, target->st_rdev);
    });
    // The master check comes last because it reads descriptor information, which is needed only
    // for a process already found on a pseudo-terminal.
    if (!holds || (ptyIndex && HoldsPtyMaster(tree, processDir, fds, *ptyIndex))) continue;
    holders.push_back({*number, ProgramName(tree, processDir)});
  }
  std::sort(holders.begin(), holders.end(), [](const Holder& a, const Holder& b) { return a.pid < b.pid; });
  return holders;
}

}  // namespace platform
