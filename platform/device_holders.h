// Which other processes have a device open, found through the process table's descriptor links
// (/proc/<pid>/fd), so a refusal to open a busy port can name the program that holds it.
#pragma once
#include <string>
#include <vector>

namespace platform {

struct Holder {
  int pid = 0;
  std::string name;  // the process's command name; empty when it could not be read

  bool operator==(const Holder&) const = default;
};

// Processes other than the caller with a descriptor on the device at devicePath, by pid. A descriptor
// counts when it leads to the same device number, whatever path it was opened by. Processes whose
// descriptors this user may not inspect are not seen. procRoot is the process table's mount point.
std::vector<Holder> FindHolders(const std::string& devicePath, const std::string& procRoot = "/proc");

}  // namespace platform
