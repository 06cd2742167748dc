// The list of serial ports on Linux.
//
// The rule: the machine's serial devices are the entries of /sys/class/tty that have a device behind them,
// less the on-board UARTs the kernel reports as absent (type 0). USB adapters (ttyUSB, ttyACM, anything
// under a USB bus) come first, then the rest; within each group devices are ordered by name, with numbers
// compared as numbers (ttyUSB2 before ttyUSB10). A device's stable identity is its /dev/serial/by-path
// link, else its sysfs device. The kernel's console (the terminals /sys/class/tty/console/active lists, and
// those /proc/cmdline names with console=) is marked: a wake-up sent there would go into the console, and the
// kernel's messages into the radio's boot loader, so the port map gives it no number.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/port_list.h"
#include "platform/posix/sysfs_port.h"
#include "platform/posix/tree_ports.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

struct Candidate {
  TtyFacts facts;
  std::string stem;  // name without its trailing number
  long index = -1;   // trailing number, -1 if none

  auto Key() const { return std::tie(stem, index, facts.name); }
};

Candidate Describe(const FileTree& tree, const fs::path& entry) {
  Candidate c{ReadTtyEntry(tree, entry.string()), {}, -1};
  const std::string& name = c.facts.name;
  std::size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  c.stem = name.substr(0, digits);
  if (digits < name.size() && name.size() - digits < 9) c.index = std::stol(name.substr(digits));
  if (c.stem == "ttyUSB" || c.stem == "ttyACM") c.facts.onUsb = true;
  return c;
}

// The machine's serial devices in the order of the numbering rule: USB first, then by name and number.
std::vector<Candidate> Candidates(const FileTree& tree, const std::string& sysRoot) {
  std::vector<Candidate> found;
  for (const std::string& name : tree.Names(sysRoot)) {
    Candidate c = Describe(tree, fs::path(sysRoot) / name);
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
std::map<std::string, std::string> ByPathLinks(const FileTree& tree, const std::string& devRoot) {
  std::map<std::string, std::string> links;
  const fs::path folder = fs::path(devRoot) / "serial/by-path";
  for (const std::string& name : tree.Names(folder.string())) {
    const std::string link = (folder / name).string();
    links.emplace(SameDeviceKey(tree, link), link);
  }
  return links;
}

// The latency timer's milliseconds from its attribute; 0 when there is none or it is no number.
int LatencyMs(const std::string& attribute) {
  int ms = 0;
  const auto [end, error] = std::from_chars(attribute.data(), attribute.data() + attribute.size(), ms);
  return error == std::errc() && end == attribute.data() + attribute.size() && ms > 0 ? ms : 0;
}

// The kernel names of the terminals the console writes to: "tty0 ttyS0" in the console's entry, and each
// console=ttyS0,115200n8 of the command line (the name before its options).
std::set<std::string> KernelConsoles(const FileTree& tree, const std::string& sysRoot, const std::string& commandLine) {
  std::set<std::string> names;
  std::istringstream active(tree.FirstLine((fs::path(sysRoot) / "console/active").string()));
  for (std::string name; active >> name;) names.insert(name);
  if (commandLine.empty()) return names;
  std::istringstream words(tree.FirstLine(commandLine));
  for (std::string word; words >> word;) {
    if (word.rfind("console=", 0) != 0) continue;
    std::string name = word.substr(8);
    name.erase(std::min(name.find(','), name.size()));
    if (name.rfind("/dev/", 0) == 0) name.erase(0, 5);
    if (!name.empty()) names.insert(name);
  }
  return names;
}

}  // namespace

PortRoots SystemPortRoots() { return {"/sys/class/tty", "/dev", "/proc/cmdline"}; }

std::vector<SystemPort> ListSystemPorts(const FileTree& tree, const std::string& deviceRoot, const std::string& nameRoot,
                                        const std::string& commandLine) {
  const std::map<std::string, std::string> byPath = ByPathLinks(tree, nameRoot);
  const std::set<std::string> consoles = KernelConsoles(tree, deviceRoot, commandLine);
  std::vector<SystemPort> found;
  for (const Candidate& c : Candidates(tree, deviceRoot)) {
    const std::string path = (fs::path(nameRoot) / c.facts.name).string();
    const auto link = byPath.find(SameDeviceKey(tree, path));
    const std::string identity = link != byPath.end() ? link->second
                                 : c.facts.devicePath.empty() ? path
                                                              : c.facts.devicePath;
    const std::string usbId = c.facts.vendorId.empty() ? "" : c.facts.vendorId + ":" + c.facts.productId;
    found.push_back({.path = path, .identity = identity, .description = c.facts.description, .usbId = usbId,
                     .latencyMs = LatencyMs(c.facts.latencyTimer), .usbSerial = c.facts.usbSerial,
                     .usbPath = c.facts.onUsb ? c.facts.usbLocation : std::string(),
                     .kernelConsole = consoles.count(c.facts.name) != 0});
  }
  return found;
}

std::vector<SystemPort> ListSystemPorts(const std::string& deviceRoot, const std::string& nameRoot,
                                        const std::string& commandLine) {
  return ListSystemPorts(SystemFiles(), deviceRoot, nameRoot, commandLine);
}

// A character device is known by its number, so a link and a node made elsewhere for the same device agree;
// anything else by where its path leads.
std::string SameDeviceKey(const FileTree& tree, const std::string& path) {
  const std::optional<struct stat> st = path.empty() ? std::nullopt : tree.Stat(path);
  if (st && S_ISCHR(st->st_mode)) {
    return "device " + std::to_string(major(st->st_rdev)) + ":" + std::to_string(minor(st->st_rdev));
  }
  if (!tree.Confined()) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved.string();
  }
  return tree.Canonical(path).value_or(path);
}

std::string SameDeviceKey(const std::string& path) { return SameDeviceKey(SystemFiles(), path); }

std::string FixedPortPath(int /*number*/) { return {}; }

// The termios device lowers an adapter's timer itself while the port is open.
std::string AdapterLatencyAdvice(const std::string& /*path*/) { return {}; }

}  // namespace platform
