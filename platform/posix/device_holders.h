// Which other processes have a device open, found through the process table's descriptor links
// (/proc/<pid>/fd), so a refusal to open a busy port can name the program that holds it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/file_tree.h"
#include "platform/serial_device.h"

namespace platform {

// Processes other than the caller with a descriptor on the device at devicePath, by pid. A descriptor
// counts when it leads to the same device number, whatever path it was opened by. On a pseudo-terminal
// the process that also holds its master side is the far end of the line (a simulator, socat) and not
// counted. Processes whose descriptors this user may not inspect are not seen. procRoot is the process
// table's mount point.
std::vector<Holder> FindHolders(const std::string& devicePath, const std::string& procRoot = "/proc");
// The same over a tree of files (a copied machine's, kept inside its root).
std::vector<Holder> FindHolders(const FileTree& tree, const std::string& devicePath, const std::string& procRoot = "/proc");

// The program's name as it was started (the command line's first word without its folder), from its folder
// in the process table (/proc/<pid>); the kernel's own name when the command line is empty.
std::string ProgramName(const FileTree& tree, const std::string& processDir);

// The number of a pseudo-terminal slave (/dev/pts/<n>) from its device number; nothing for other devices.
// Pseudo-terminal slaves live on majors 136 to 143, and the index is what the master side reports.
std::optional<long> PseudoTerminalIndex(unsigned major, unsigned minor);

}  // namespace platform
