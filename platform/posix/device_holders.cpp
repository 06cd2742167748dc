#include "platform/posix/device_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <optional>

namespace platform {
namespace {

using DirPtr = std::unique_ptr<DIR, int (*)(DIR*)>;

DirPtr OpenDir(const std::string& path) { return DirPtr(::opendir(path.c_str()), ::closedir); }

// A process folder's name is its pid; every other name in the table is something else.
std::optional<int> PidOf(const std::string& name) {
  int pid = 0;
  const char* end = name.data() + name.size();
  const auto [ptr, ec] = std::from_chars(name.data(), end, pid);
  if (name.empty() || name[0] == '-' || ec != std::errc() || ptr != end) return std::nullopt;
  return pid;
}

// Every name in a folder except the dot entries.
std::vector<std::string> Entries(const std::string& path) {
  std::vector<std::string> names;
  const DirPtr dir = OpenDir(path);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

bool LeadsToDevice(const std::string& link, dev_t device) {
  struct stat st {};
  return ::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

constexpr unsigned kPtySlaveMajor = 136;
constexpr unsigned kPtySlaveMajors = 8;
const dev_t kPtmx = makedev(5, 2);

// Whether the process holds the master side of pseudo-terminal `index`: a descriptor on the
// multiplexer whose descriptor information names that terminal.
bool HoldsPtyMaster(const std::string& processDir, const std::vector<std::string>& fds, long index) {
  for (const std::string& fd : fds) {
    if (!LeadsToDevice(processDir + "/fd/" + fd, kPtmx)) continue;
    std::ifstream info(processDir + "/fdinfo/" + fd);
    for (std::string line; std::getline(info, line);) {
      if (line.rfind("tty-index:", 0) != 0) continue;
      const std::size_t start = line.find_first_not_of(" \t", 10);
      long n = -1;
      if (start != std::string::npos) std::from_chars(line.data() + start, line.data() + line.size(), n);
      if (n == index) return true;
    }
  }
  return false;
}

// The program's name as it was started (the command line's first word without its folder); the kernel's
// own name is cut to 15 characters, so it serves only when the command line is empty.
std::string ProgramName(const std::string& processDir) {
  std::ifstream cmdline(processDir + "/cmdline", std::ios::binary);
  std::string first;
  std::getline(cmdline, first, '\0');
  if (!first.empty()) return first.substr(first.rfind('/') + 1);
  std::ifstream comm(processDir + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::optional<long> PseudoTerminalIndex(unsigned major, unsigned minor) {
  if (major < kPtySlaveMajor || major >= kPtySlaveMajor + kPtySlaveMajors) return std::nullopt;
  return static_cast<long>((major - kPtySlaveMajor) * 256 + minor);
}

std::vector<Holder> FindHolders(const std::string& devicePath, const std::string& procRoot) {
  std::vector<Holder> holders;
  struct stat target {};
  if (::stat(devicePath.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) return holders;
  const std::optional<long> ptyIndex = PseudoTerminalIndex(::major(target.st_rdev), ::minor(target.st_rdev));
  for (const std::string& pid : Entries(procRoot)) {
    const std::optional<int> number = PidOf(pid);
    if (!number || *number == ::getpid()) continue;
    const std::string processDir = procRoot + "/" + pid;
    const std::vector<std::string> fds = Entries(processDir + "/fd");
    const bool holds = std::any_of(fds.begin(), fds.end(), [&](const std::string& fd) {
      return LeadsToDevice(processDir + "/fd/" + fd, target.st_rdev);
    });
    if (!holds || (ptyIndex && HoldsPtyMaster(processDir, fds, *ptyIndex))) continue;
    holders.push_back({*number, ProgramName(processDir)});
  }
  std::sort(holders.begin(), holders.end(), [](const Holder& a, const Holder& b) { return a.pid < b.pid; });
  return holders;
}

}  // namespace platform
