#include "platform/port_map.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace platform {
namespace fs = std::filesystem;

namespace {

std::mutex& PinMutex() {
  static std::mutex m;
  return m;
}

std::map<int, std::string>& InProcessPins() {
  static std::map<int, std::string> pins;
  return pins;
}

std::string ReadFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

// Pins from the environment and from PinPort(), the latter winning.
constexpr int kMaxPort = 255;

std::map<int, std::string> Pins(int maxNumber) {
  std::map<int, std::string> pins;
  for (int n = 1; n <= maxNumber; ++n) {
    const std::string name = "HLX520_COM" + std::to_string(n);
    if (const char* value = std::getenv(name.c_str()); value != nullptr && *value != '\0') pins[n] = value;
  }
  std::lock_guard lock(PinMutex());
  for (const auto& [n, path] : InProcessPins()) {
    if (n <= maxNumber) pins[n] = path;
  }
  return pins;
}

struct Candidate {
  bool usb = false;
  std::string stem;  // name without its trailing number
  long index = -1;   // trailing number, -1 if none
  std::string name;
  std::string description;

  auto Key() const { return std::tie(stem, index, name); }
};

Candidate Describe(const fs::path& entry) {
  Candidate c;
  c.name = entry.filename().string();
  std::size_t digits = c.name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(c.name[digits - 1]))) --digits;
  c.stem = c.name.substr(0, digits);
  if (digits < c.name.size() && c.name.size() - digits < 9) c.index = std::stol(c.name.substr(digits));

  std::error_code ec;
  const fs::path device = fs::canonical(entry / "device", ec);
  if (ec) return c;
  // The USB device that carries the adapter is the nearest ancestor with a vendor id.
  for (fs::path p = device; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    if (fs::exists(p / "idVendor", ec)) {
      c.usb = true;
      std::string text = ReadFirstLine(p / "manufacturer");
      const std::string product = ReadFirstLine(p / "product");
      if (!product.empty()) text += (text.empty() ? "" : " ") + product;
      c.description = text;
      break;
    }
  }
  if (c.stem == "ttyUSB" || c.stem == "ttyACM") c.usb = true;
  return c;
}

// Where a path leads, so that a device reached through a symlink (/dev/serial/by-id/...) and by its own
// name counts as one device.
std::string SameDeviceKey(const std::string& path) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path : resolved.string();
}

// A tty with no device behind it is virtual (consoles, ptys); an on-board UART of type 0 is absent.
bool IsSerialDevice(const fs::path& entry) {
  std::error_code ec;
  if (!fs::exists(entry / "device", ec)) return false;
  const fs::path type = entry / "type";
  if (fs::exists(type, ec) && ReadFirstLine(type) == "0") return false;
  return true;
}

}  // namespace

PortMap::PortMap(std::string sysfsTtyRoot, std::string devRoot)
    : sysRoot_(std::move(sysfsTtyRoot)), devRoot_(std::move(devRoot)) {}

std::vector<PortInfo> PortMap::List(int maxNumber) const {
  const std::map<int, std::string> pins = Pins(kMaxPort);
  std::set<std::string> pinnedPaths;
  for (const auto& [n, path] : pins) pinnedPaths.insert(SameDeviceKey(path));

  std::vector<Candidate> found;
  std::error_code ec;
  for (fs::directory_iterator it(sysRoot_, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsSerialDevice(it->path())) found.push_back(Describe(it->path()));
  }
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    if (a.usb != b.usb) return a.usb;
    return a.Key() < b.Key();
  });

  std::vector<PortInfo> ports;
  for (const auto& [n, path] : pins) {
    if (n <= maxNumber) ports.push_back({n, path, ""});
  }
  int next = 1;
  for (const Candidate& c : found) {
    const std::string path = (fs::path(devRoot_) / c.name).string();
    const std::string key = SameDeviceKey(path);
    if (pinnedPaths.count(key) != 0) {
      for (PortInfo& p : ports) {
        if (SameDeviceKey(p.path) == key) p.description = c.description;
      }
      continue;
    }
    while (pins.count(next) != 0) ++next;
    if (next > maxNumber) break;
    ports.push_back({next, path, c.description});
    ++next;
  }
  std::sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) { return a.number < b.number; });
  return ports;
}

std::string PortMap::PathOf(int number) const {
  if (number < 1) return {};
  for (const PortInfo& p : List(number)) {
    if (p.number == number) return p.path;
  }
  return {};
}

int PortMap::NumberOf(const std::string& path) const {
  const std::string key = SameDeviceKey(path);
  for (const PortInfo& p : List()) {
    if (SameDeviceKey(p.path) == key) return p.number;
  }
  return 0;
}

void PinPort(int number, const std::string& path) {
  std::lock_guard lock(PinMutex());
  if (path.empty()) InProcessPins().erase(number);
  else InProcessPins()[number] = path;
}

std::string PortPath(int number) { return PortMap().PathOf(number); }

}  // namespace platform
