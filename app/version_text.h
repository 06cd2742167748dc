// What `--version` prints for the updater's programs: the program's version, the version of the image it
// carries ("none" for an updater built without one, "invalid" for one that fails its checks), the image's
// SHA-256 and the build id, one a line.
#pragma once
#include <string>

std::string ProgramVersionText(const std::string& program);
