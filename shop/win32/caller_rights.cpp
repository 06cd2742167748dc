// Windows has no sudo: a program run as administrator is so throughout, and its ports open as they are.
#include "shop/caller_rights.h"

namespace shop {

std::string TakeCallerRights() { return {}; }

bool RunsWithCallerRights() { return false; }

std::unique_ptr<platform::SerialDevice> GuardedPort(std::unique_ptr<platform::SerialDevice> device, PortGuardOptions) {
  return device;
}

std::string OpenGuardRefusal() { return {}; }

}  // namespace shop
