// A child's arguments as one Windows command line, quoted so that the child's C runtime (and
// CommandLineToArgvW) splits it back into exactly these arguments. Plain text, so that it is tested on
// every system.
#pragma once
#include <string>
#include <vector>

namespace shop::batch {

std::string CommandLineOf(const std::vector<std::string>& args);

}  // namespace shop::batch
