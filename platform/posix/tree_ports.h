// The port list (platform/port_list.h) read from a tree of files: the doctor reads another machine's copy
// with it, every path kept inside that copy's root.
#pragma once
#include <string>
#include <vector>

#include "platform/port_list.h"
#include "platform/posix/file_tree.h"

namespace platform {

// commandLine: the kernel's command line whose console= names mark a port as the console, or none.
std::vector<SystemPort> ListSystemPorts(const FileTree& tree, const std::string& deviceRoot, const std::string& nameRoot,
                                        const std::string& commandLine = {});
std::string SameDeviceKey(const FileTree& tree, const std::string& path);

}  // namespace platform
