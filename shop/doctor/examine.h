// The doctor's look at this machine: the system's reader and checks, picked by the build (posix/, win32/).
#pragma once
#include <string>
#include <vector>

#include "shop/doctor/checks.h"

namespace shop::doctor {

struct Examination {
  std::vector<Line> lines;
  std::string system;  // "linux", "windows"
  std::string root;    // the folder every file was read under ("/"); empty where there are no files to read
  std::string path;    // the device --port named, as the link opens it; empty without --port
  std::string note;    // a line for the operator about where the files were read, empty when none
};

// Every check on every port, or on `port` (a --port value) alone when it is not empty; the files are read
// under sysroot (--sysroot) when it is not empty (Linux only).
Examination Examine(const std::string& port, const std::string& sysroot = {});

}  // namespace shop::doctor
