#include "platform/port_map.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <tuple>

#include "platform/sysfs_port.h"

namespace platform {
namespace fs = std::filesystem;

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
    if (const char* value = std::getenv(name.c_str()); value != nullptr && *value != '\0') pins[n] = value;
  }
  std::lock_guard lock(PinMutex());
  for (const auto& [n, path] : InProcessPins()) pins[n] = path;
  return pins;
}

// Where a path leads, so that a device reached through a symlink (/dev/serial/by-id/...) and by its own
// name counts as one device.
std::string SameDeviceKey(const std::string& path) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path : resolved.string();
}

struct Candidate {
  TtyFacts facts;
  std::string stem;  // name without its trailing number
  long index = -1;   // trailing number, -1 if none

  auto Key() const { return std::tie(stem, index, facts.name); }
};

Candidate Describe(const fs::path& entry) {
  Candidate c{ReadTtyEntry(entry.string()), {}, -1};
  const std::string& name = c.facts.name;
  std::size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  c.stem = name.substr(0, digits);
  if (digits < name.size() && name.size() - digits < 9) c.index = std::stol(name.substr(digits));
  if (c.stem == "ttyUSB" || c.stem == "ttyACM") c.facts.onUsb = true;
  return c;
}

// The machine's serial devices in the order of the numbering rule: USB first, then by name and number.
std::vector<Candidate> Candidates(const std::string& sysRoot) {
  std::vector<Candidate> found;
  std::error_code ec;
  for (fs::directory_iterator it(sysRoot, ec), end; !ec && it != end; it.increment(ec)) {
    Candidate c = Describe(it->path());
    // A tty with no device behind it is virtual (consoles, ptys).
    if (c.facts.hasDevice && !c.facts.AbsentUart()) found.push_back(std::move(c));
  }
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    if (a.facts.onUsb != b.facts.onUsb) return a.facts.onUsb;
    return a.Key() < b.Key();
  });
  return found;
}

// The /dev/serial/by-path links, by the device they lead to: udev names them after the physical
// connector, so they stay the same when an adapter is plugged in again and gets another kernel name.
std::map<std::string, std::string> ByPathLinks(const std::string& devRoot) {
  std::map<std::string, std::string> links;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(devRoot) / "serial/by-path", ec), end; !ec && it != end;
       it.increment(ec)) {
    links.emplace(SameDeviceKey(it->path().string()), it->path().string());
  }
  return links;
}

}  // namespace

PortMap::PortMap(std::string sysfsTtyRoot, std::string devRoot)
    : sysRoot_(std::move(sysfsTtyRoot)), devRoot_(std::move(devRoot)) {}

void PortMap::Rebase(std::string sysfsTtyRoot, std::string devRoot) {
  std::lock_guard lock(mutex_);
  sysRoot_ = std::move(sysfsTtyRoot);
  devRoot_ = std::move(devRoot);
  numberOf_.clear();
  given_.clear();
}

int PortMap::NextFreeNumber(const std::map<int, std::string>& pins) {
  for (int n = 1; n <= kMaxPort; ++n) {
    if (given_.count(n) == 0 && pins.count(n) == 0) return n;
  }
  return 0;
}

std::vector<PortMap::Present> PortMap::Refresh() {
  const std::map<int, std::string> pins = Pins();
  std::map<std::string, int> pinnedKeys;
  for (const auto& [n, path] : pins) pinnedKeys.emplace(SameDeviceKey(path), n);
  const std::map<std::string, std::string> byPath = ByPathLinks(devRoot_);

  std::vector<Present> present;
  for (const auto& [n, path] : pins) present.push_back({n, path, "", ""});
  for (const Candidate& c : Candidates(sysRoot_)) {
    const std::string path = (fs::path(devRoot_) / c.facts.name).string();
    const std::string key = SameDeviceKey(path);
    const std::string usbId = c.facts.vendorId.empty() ? "" : c.facts.vendorId + ":" + c.facts.productId;
    if (const auto pinned = pinnedKeys.find(key); pinned != pinnedKeys.end()) {
      for (Present& p : present) {
        if (p.number == pinned->second) p = {p.number, p.path, c.facts.description, usbId};
      }
      continue;
    }
    const auto link = byPath.find(key);
    const std::string identity = link != byPath.end() ? link->second
                                 : c.facts.devicePath.empty() ? path
                                                              : c.facts.devicePath;
    auto known = numberOf_.find(identity);
    if (known == numberOf_.end()) {
      const int n = NextFreeNumber(pins);
      if (n == 0) continue;
      known = numberOf_.emplace(identity, n).first;
      given_.emplace(n, identity);
    }
    // A number pinned after it was given belongs to the pin now.
    if (pins.count(known->second) != 0) continue;
    present.push_back({known->second, path, c.facts.description, usbId});
  }
  std::sort(present.begin(), present.end(), [](const Present& a, const Present& b) { return a.number < b.number; });
  return present;
}

std::vector<PortInfo> PortMap::List(int maxNumber) {
  std::lock_guard lock(mutex_);
  std::vector<PortInfo> ports;
  for (const Present& p : Refresh()) {
    if (p.number <= maxNumber) ports.push_back({p.number, p.path, p.description, p.usbId});
  }
  return ports;
}

std::string PortMap::PathOf(int number) {
  if (number < 1) return {};
  for (const PortInfo& p : List(number)) {
    if (p.number == number) return p.path;
  }
  return {};
}

int PortMap::NumberOf(const std::string& path) {
  const std::string key = SameDeviceKey(path);
  for (const PortInfo& p : List()) {
    if (SameDeviceKey(p.path) == key) return p.number;
  }
  return 0;
}

int PortMap::NumberFor(const std::string& path) {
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
  if (path.empty()) InProcessPins().erase(number);
  else InProcessPins()[number] = path;
}

std::string PortPath(int number) { return MachinePorts().PathOf(number); }

}  // namespace platform
