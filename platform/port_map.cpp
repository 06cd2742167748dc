/*
 * Keeps the table of COM numbers and answers lookups by number or by path. List rereads the pins
 * and the system's devices on each call, so the answer follows what is plugged in, while numberOf_
 * and given_ remember the numbers already handed out. PathOf and NumberOf go through List, which
 * holds mutex_ around Refresh. Pins made in the process are shared by all maps under their own
 * mutex, which is taken after mutex_ when both are held.
 */
#include "platform/port_map.h"

#include <algorithm>
#include <cstdlib>

#include "platform/port_list.h"

namespace platform {

namespace {

constexpr int kMaxPort = 255;

std::mutex& PinMutex() {
  static std::mutex m;
  return m;
}

std::map<int, std::string>& InProcessPins() {
  static std::map<int, std::string> pins;
  return pins;
}

// Pins from the environment and from PinPort(), the latter winning.
std::map<int, std::string> Pins() {
  std::map<int, std::string> pins;
  for (int n = 1; n <= kMaxPort; ++n) {
    const std::string name = "HLX520_COM" + std::to_string(n);
    // An empty variable counts as no pin.
    if (const char* value = std::getenv(name.c_str()); value != nullptr && *value != '\0') pins[n] = value;
  }
  std::lock_guard lock(PinMutex());
  for (const auto& [n, path] : InProcessPins()) pins[n] = path;
  return pins;
}

}  // namespace

PortMap::PortMap() {
  PortRoots roots = SystemPortRoots();
  deviceRoot_ = std::move(roots.devices);
  nameRoot_ = std::move(roots.names);
}

PortMap::PortMap(std::string deviceRoot, std::string nameRoot)
    : deviceRoot_(std::move(deviceRoot)), nameRoot_(std::move(nameRoot)) {}

void PortMap::Rebase(std::string deviceRoot, std::string nameRoot) {
  std::lock_guard lock(mutex_);
  deviceRoot_ = std::move(deviceRoot);
  nameRoot_ = std::move(nameRoot);
  numberOf_.clear();
  given_.clear();
}

// Numbers in given_ stay taken even when their device is gone: with 1 and 2 given and 3 pinned,
// the result is 4. The caller must hold mutex_, which guards given_.
int PortMap::NextFreeNumber(const std::map<int, std::string>& pins) {
  for (int n = 1; n <= kMaxPort; ++n) {
    if (given_.count(n) == 0 && pins.count(n) == 0) return n;
  }
  return 0;
}

std::vector<PortMap::Present> PortMap::Refresh() {
  const std::map<int, std::string> pins = Pins();
  std::map<std::string, int> pinnedKeys;
  // emplace keeps the first entry, so a device pinned to both 3 and 7 has its details filled in at
  // 3.
  for (const auto& [n, path] : pins) pinnedKeys.emplace(SameDeviceKey(path), n);

  std::vector<Present> present;
  // Pins are listed even when no device is found at their path.
  for (const auto& [n, path] : pins) present.push_back({n, path, "", "", 0});
  for (const SystemPort& found : ListSystemPorts(deviceRoot_, nameRoot_)) {
    if (const auto pinned = pinnedKeys.find(SameDeviceKey(found.path)); pinned != pinnedKeys.end()) {
      for (Present& p : present) {
        if (p.number == pinned->second) p = {p.number, p.path, found.description, found.usbId, found.latencyMs};
      }
      continue;
    }
    // A device the system numbers itself keeps that number; the rule is for the others.
    if (found.number != 0) {
      if (pins.count(found.number) == 0) present.push_back({found.number, found.path, found.description, found.usbId, found.latencyMs});
      continue;
    }
    const std::string& identity = found.identity;
    auto known = numberOf_.find(identity);
    if (known == numberOf_.end()) {
      const int n = NextFreeNumber(pins);
      // With all 255 numbers given or pinned, a new device is left out of the list.
      if (n == 0) continue;
      known = numberOf_.emplace(identity, n).first;
      given_.emplace(n, identity);
    }
    // A number pinned after it was given belongs to the pin now.
    if (pins.count(known->second) != 0) continue;
    present.push_back({known->second, found.path, found.description, found.usbId, found.latencyMs});
  }
  std::sort(present.begin(), present.end(), [](const Present& a, const Present& b) { return a.number < b.number; });
  return present;
}

std::vector<PortInfo> PortMap::List(int maxNumber) {
  std::lock_guard lock(mutex_);
  std::vector<PortInfo> ports;
  for (const Present& p : Refresh()) {
    if (p.number <= maxNumber) ports.push_back({p.number, p.path, p.description, p.usbId, p.latencyMs});
  }
  return ports;
}

std::string PortMap::PathOf(int number) {
  if (number < 1) return {};
  for (const PortInfo& p : List(number)) {
    if (p.number == number) return p.path;
  }
  return FixedPortPath(number);
}

int PortMap::NumberOf(const std::string& path) {
  const std::string key = SameDeviceKey(path);
  for (const PortInfo& p : List()) {
    if (SameDeviceKey(p.path) == key) return p.number;
  }
  return 0;
}

int PortMap::NumberFor(const std::string& path) {
  // NumberOf locks mutex_ itself through List, so it has to finish before the lock below; one
  // thread must not lock a std::mutex twice.
  if (const int n = NumberOf(path); n != 0) return n;
  std::lock_guard lock(mutex_);
  const int n = NextFreeNumber(Pins());
  if (n == 0) return 0;
  // Marked as given, so that no device seen later takes the number when the pin is removed.
  given_.emplace(n, "pin:" + path);
  PinPort(n, path);
  return n;
}

PortMap& MachinePorts() {
  static PortMap map;
  return map;
}

void PinPort(int number, const std::string& path) {
  std::lock_guard lock(PinMutex());
  // Pins() reads the environment on each call, so erasing a pin here lets the variable for that
  // number, if set, apply again.
  if (path.empty()) InProcessPins().erase(number);
  else InProcessPins()[number] = path;
}

std::string PortPath(int number) { return MachinePorts().PathOf(number); }

}  // namespace platform
