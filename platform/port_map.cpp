/*
 * Turns the system's port list and the operator's pins into numbered ports. List, and through it
 * Find and PathOf, goes through Refresh, which scans the machine anew and merges three sources of
 * numbers: pins, numbers the system fixed, and numbers handed out here and remembered by device
 * identity. The map's mutex_ guards the roots and the number tables, while pins are shared by the
 * whole process under a lock of their own. Settled paths stand apart: PathOf answers from them
 * before any scan.
 */
#include "platform/port_map.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/port_list.h"

namespace platform {

namespace {

constexpr int kMaxPort = 255;

std::mutex& PinMutex() {
  static std::mutex m;
  return m;
}

// Callers hold PinMutex() while they use the returned map.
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
  // Refresh and UnusedNumber arrive here with mutex_ held, so the lock order is mutex_, then
  // PinMutex(); taking them the other way round could deadlock.
  std::lock_guard lock(PinMutex());
  for (const auto& [n, path] : InProcessPins()) pins[n] = path;
  return pins;
}

}  // namespace

PortMap::PortMap() {
  PortRoots roots = SystemPortRoots();
  deviceRoot_ = std::move(roots.devices);
  nameRoot_ = std::move(roots.names);
  commandLine_ = std::move(roots.commandLine);
}

PortMap::PortMap(std::string deviceRoot, std::string nameRoot, std::string commandLine)
    : deviceRoot_(std::move(deviceRoot)), nameRoot_(std::move(nameRoot)), commandLine_(std::move(commandLine)) {}

// Pins live outside the map and survive this; a device seen again is numbered afresh and may get
// another number.
void PortMap::Rebase(std::string deviceRoot, std::string nameRoot, std::string commandLine) {
  std::lock_guard lock(mutex_);
  deviceRoot_ = std::move(deviceRoot);
  nameRoot_ = std::move(nameRoot);
  commandLine_ = std::move(commandLine);
  numberOf_.clear();
  given_.clear();
  settled_.clear();
}

// Needs mutex_ held. Holes are not refilled, as given_ keeps the numbers of absent devices: with 1
// and 2 given and 2 unplugged, a new device gets 3.
int PortMap::NextFreeNumber(const std::map<int, std::string>& pins) {
  for (int n = 1; n <= kMaxPort; ++n) {
    if (given_.count(n) == 0 && pins.count(n) == 0) return n;
  }
  return 0;
}

std::vector<PortInfo> PortMap::Refresh() {
  const std::map<int, std::string> pins = Pins();
  std::map<std::string, int> pinnedKeys;
  // When two pins lead to one device, emplace keeps the lower number, and that entry alone
  // receives the device's details below.
  for (const auto& [n, path] : pins) pinnedKeys.emplace(SameDeviceKey(path), n);

  // What the system says of a device, under the number and path it has here.
  const auto described = [](int number, const std::string& path, const SystemPort& found) {
    return PortInfo{number, path, found.description, found.usbId, found.latencyMs, found.usbSerial, found.usbPath};
  };
  std::vector<PortInfo> present;
  // Pins go in before the scan, so a pinned path is listed even when the system does not report
  // it.
  for (const auto& [n, path] : pins) present.push_back(PortInfo{n, path, "", "", 0, "", ""});
  for (const SystemPort& found : ListSystemPorts(deviceRoot_, nameRoot_, commandLine_)) {
    const auto pinned = pinnedKeys.find(SameDeviceKey(found.path));
    if (found.kernelConsole) {
      if (pinned != pinnedKeys.end()) {
        // The pin was listed above, so it has to be taken out again here.
        std::erase_if(present, [&pinned](const PortInfo& p) { return p.number == pinned->second; });
      }
      continue;
    }
    if (pinned != pinnedKeys.end()) {
      for (PortInfo& p : present) {
        // The entry keeps the path as pinned, which may be a symlink, and takes the rest from the
        // device found.
        if (p.number == pinned->second) p = described(p.number, p.path, found);
      }
      continue;
    }
    // A device the system numbers itself keeps that number; the rule is for the others.
    if (found.number != 0) {
      given_.emplace(found.number, found.identity);  // so that no path is pinned to it
      if (pins.count(found.number) == 0) present.push_back(described(found.number, found.path, found));
      continue;
    }
    const std::string& identity = found.identity;
    auto known = numberOf_.find(identity);
    if (known == numberOf_.end()) {
      const int n = NextFreeNumber(pins);
      // With the numbers used up the device stays unlisted; nothing is recorded, so the next look
      // tries again.
      if (n == 0) continue;
      known = numberOf_.emplace(identity, n).first;
      given_.emplace(n, identity);
    }
    // A number pinned after it was given belongs to the pin now.
    if (pins.count(known->second) != 0) continue;
    present.push_back(described(known->second, found.path, found));
  }
  std::sort(present.begin(), present.end(), [](const PortInfo& a, const PortInfo& b) { return a.number < b.number; });
  return present;
}

std::vector<PortInfo> PortMap::List(int maxNumber) {
  std::lock_guard lock(mutex_);
  std::vector<PortInfo> ports;
  // The limit filters the result after numbering: devices above maxNumber have still been given
  // their numbers.
  for (PortInfo& p : Refresh()) {
    if (p.number <= maxNumber) ports.push_back(std::move(p));
  }
  return ports;
}

void PortMap::Settle(int number, const std::string& path) {
  std::lock_guard lock(mutex_);
  // An empty path is stored too, not erased as in PinPort, so PathOf then answers empty without a
  // search.
  settled_[number] = path;
}

std::string PortMap::PathOf(int number) {
  if (number < 1) return {};
  {
    // The inner block releases mutex_ before List locks it again; std::mutex is not recursive.
    std::lock_guard lock(mutex_);
    if (const auto settled = settled_.find(number); settled != settled_.end()) return settled->second;
  }
  for (const PortInfo& p : List(number)) {
    if (p.number == number) return p.path;
  }
  return FixedPortPath(number);
}

std::optional<PortInfo> PortMap::Find(const std::string& path) {
  const std::string key = SameDeviceKey(path);
  for (PortInfo& p : List()) {
    if (SameDeviceKey(p.path) == key) return std::move(p);
  }
  return std::nullopt;
}

int PortMap::NumberOf(const std::string& path) {
  const std::optional<PortInfo> found = Find(path);
  return found ? found->number : 0;
}

int PortMap::NumberFor(const std::string& path) { return PortFor(path).number; }

// The new pin makes a second call with the same path find the same number. With none left, the
// result has number 0 and an empty path, and nothing is pinned.
PortInfo PortMap::PortFor(const std::string& path) {
  if (std::optional<PortInfo> found = Find(path)) return std::move(*found);
  const int n = UnusedNumber();
  if (n != 0) PinPort(n, path);
  return PortInfo{n, n != 0 ? path : std::string(), "", "", 0, "", ""};
}

int PortMap::UnusedNumber() {
  std::lock_guard lock(mutex_);
  const int n = NextFreeNumber(Pins());
  // Marked as given, so that no device seen later takes the number.
  if (n != 0) given_.emplace(n, "unused:" + std::to_string(n));
  return n;
}

std::string PortMap::KernelConsoleOf(const std::string& path) {
  std::string devices, names, commandLine;
  {
    // The roots are copied so that the scan runs without the lock. It asks ListSystemPorts
    // directly because List leaves consoles out.
    std::lock_guard lock(mutex_);
    devices = deviceRoot_;
    names = nameRoot_;
    commandLine = commandLine_;
  }
  const std::string key = SameDeviceKey(path);
  for (const SystemPort& found : ListSystemPorts(devices, names, commandLine)) {
    // "/dev/ttyS0" gives "ttyS0"; without a slash, npos + 1 wraps to 0 and the whole name is
    // returned.
    if (found.kernelConsole && SameDeviceKey(found.path) == key) return found.path.substr(found.path.rfind('/') + 1);
  }
  return {};
}

PortMap& MachinePorts() {
  static PortMap map;
  return map;
}

// Takes effect at the next look, since Pins() is rebuilt each time.
void PinPort(int number, const std::string& path) {
  std::lock_guard lock(PinMutex());
  if (path.empty()) InProcessPins().erase(number);
  else InProcessPins()[number] = path;
}

void SettlePort(int number, const std::string& path) { MachinePorts().Settle(number, path); }

std::string PortPath(int number) { return MachinePorts().PathOf(number); }

}  // namespace platform
