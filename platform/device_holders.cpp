/*
 * Finds the holders of a character device by resolving the descriptor links of other processes and
 * comparing device numbers. Folder listings pass a pid filter, then each descriptor is checked
 * with stat, and the matches are sorted by pid at the end. A folder that cannot be opened counts
 * as empty, so a process that exits midway or denies access simply drops out.
 */
#include "platform/device_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <optional>

namespace platform {
namespace {

using DirPtr = std::unique_ptr<DIR, int (*)(DIR*)>;

// unique_ptr skips its deleter for null, so a failed opendir never reaches closedir.
DirPtr OpenDir(const std::string& path) { return DirPtr(::opendir(path.c_str()), ::closedir); }

// A process folder's name is its pid; every other name in the table is something else.
std::optional<int> PidOf(const std::string& name) {
  int pid = 0;
  const char* end = name.data() + name.size();
  const auto [ptr, ec] = std::from_chars(name.data(), end, pid);
  // from_chars accepts a minus sign, so "-5" is turned away by hand; "12a" fails because ptr stops
  // short of end.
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
  // stat follows the link, so st_rdev belongs to the opened device itself; a link gone since the
  // listing is no match.
  return ::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

}  // namespace

std::vector<Holder> FindHolders(const std::string& devicePath, const std::string& procRoot) {
  std::vector<Holder> holders;
  struct stat target {};
  if (::stat(devicePath.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) return holders;
  for (const std::string& pid : Entries(procRoot)) {
    const std::optional<int> number = PidOf(pid);
    if (!number || *number == ::getpid()) continue;
    const std::string fdDir = procRoot + "/" + pid + "/fd";
    const std::vector<std::string> fds = Entries(fdDir);
    const bool holds = std::any_of(fds.begin(), fds.end(),
                                   [&](const std::string& fd) { return LeadsToDevice(fdDir + "/" + fd, target.st_rdev); });
    if (!holds) continue;
    Holder holder{*number, {}};
    std::ifstream comm(procRoot + "/" + pid + "/comm");
    std::getline(comm, holder.name);
    holders.push_back(std::move(holder));
  }
  std::sort(holders.begin(), holders.end(), [](const Holder& a, const Holder& b) { return a.pid < b.pid; });
  return holders;
}

}  // namespace platform
