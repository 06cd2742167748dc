// The cable doctor's reading of a Linux machine: the device tree (sysfs), the device nodes, the process
// table, the user and group files, the udev database and rules, all under one root folder, so that a copy
// of another machine's files (or a test's fixture) reads as that machine.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/whole_number.h"
#include "platform/doctor_facts.h"
#include "platform/port_list.h"
#include "platform/posix/device_holders.h"
#include "platform/posix/sysfs_port.h"
#include "platform/posix/uucp_lock.h"

namespace platform::doctor {
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

FileFacts Stat(const fs::path& path) {
  FileFacts f;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return f;
  f.exists = true;
  f.isCharDevice = S_ISCHR(st.st_mode);
  f.isRegular = S_ISREG(st.st_mode);
  f.major = ::major(st.st_rdev);
  f.minor = ::minor(st.st_rdev);
  f.uid = st.st_uid;
  f.gid = st.st_gid;
  f.mode = st.st_mode & 07777;
  return f;
}

Credentials ReadCredentials(const fs::path& root) {
  Credentials c;
  for (const std::string& line : Lines(root / "proc/self/status")) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    std::vector<unsigned> values;
    std::istringstream in(line.substr(colon + 1));
    for (unsigned v = 0; in >> v;) values.push_back(v);
    // Effective ids decide what the process may open: the second of the four numbers.
    if (key == "Uid" && values.size() > 1) {
      c.known = true;
      c.uid = values[1];
    }
    if (key == "Gid" && values.size() > 1) c.gid = values[1];
    if (key == "Groups") c.groups = values;
  }
  for (const std::string& line : Lines(root / "etc/passwd")) {
    const std::vector<std::string> f = Split(line, ':');
    if (f.size() > 2 && WholeNumber(f[2]) == c.uid) {
      c.user = f[0];
      break;
    }
  }
  return c;
}

std::vector<GroupEntry> ReadGroups(const fs::path& root) {
  std::vector<GroupEntry> groups;
  for (const std::string& line : Lines(root / "etc/group")) {
    const std::vector<std::string> f = Split(line, ':');
    const std::optional<unsigned> gid = f.size() > 2 ? WholeNumber(f[2]) : std::nullopt;
    if (!gid) continue;
    groups.push_back({f[0], *gid, f.size() > 3 ? Split(f[3], ',') : std::vector<std::string>{}});
  }
  return groups;
}

// The kernel names of running programs (/proc/<pid>/comm).
std::set<std::string> RunningPrograms(const fs::path& root) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(root / "proc", ec), end; !ec && it != end; it.increment(ec)) {
    if (WholeNumber(it->path().filename().string())) names.insert(ReadFirstLine(it->path() / "comm"));
  }
  return names;
}

// The USB ids in a brltty rule line: ENV{PRODUCT}=="1a86/7523/*" (hexadecimal without leading zeros) or
// ATTRS{idVendor}=="1a86", ATTRS{idProduct}=="7523".
std::optional<std::pair<std::string, std::string>> ClaimedIds(const std::string& line) {
  auto quoted = [&line](const std::string& key) -> std::string {
    const std::size_t at = line.find(key + "==\"");
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size() + 3;
    const std::size_t end = line.find('"', start);
    return end == std::string::npos ? std::string() : line.substr(start, end - start);
  };
  auto pad = [](std::string id) {
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return id.size() < 4 ? std::string(4 - id.size(), '0') + id : id;
  };
  if (const std::string product = quoted("ENV{PRODUCT}"); !product.empty()) {
    const std::vector<std::string> parts = Split(product, '/');
    if (parts.size() >= 2 && !parts[0].empty() && !parts[1].empty() && parts[1] != "*") return std::pair(pad(parts[0]), pad(parts[1]));
  }
  const std::string vendor = quoted("ATTRS{idVendor}");
  const std::string product = quoted("ATTRS{idProduct}");
  if (!vendor.empty() && !product.empty()) return std::pair(pad(vendor), pad(product));
  return std::nullopt;
}

// The adapters brltty's udev rules hand to it. A rule file of the same name in a folder read earlier
// (/etc before /run before /usr/lib) replaces it, and an empty one or a link to /dev/null turns it off.
std::vector<BrlttyClaim> ReadBrlttyClaims(const fs::path& root) {
  std::vector<BrlttyClaim> claims;
  std::set<std::string> seen;
  for (const char* folder : {"etc/udev/rules.d", "run/udev/rules.d", "usr/lib/udev/rules.d", "lib/udev/rules.d"}) {
    std::error_code ec;
    for (fs::directory_iterator it(root / folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!seen.insert(name).second || name.find("brltty") == std::string::npos) continue;
      std::error_code linkEc;
      if (fs::is_symlink(it->path(), linkEc) && fs::read_symlink(it->path(), linkEc) == "/dev/null") continue;
      for (const std::string& line : Lines(it->path())) {
        if (line.empty() || line[0] == '#') continue;
        if (const auto ids = ClaimedIds(line)) claims.push_back({(fs::path("/") / folder / name).string(), ids->first, ids->second});
      }
    }
  }
  return claims;
}

// The udev database's properties (E:) and links (S:) of the character device major:minor.
void ReadUdevEntry(const fs::path& root, LinuxPort& port, const std::string& number) {
  const fs::path entry = root / "run/udev/data" / ("c" + number);
  std::error_code ec;
  if (number.empty() || !fs::exists(entry, ec)) return;
  port.udevKnown = true;
  for (const std::string& line : Lines(entry)) {
    if (line.rfind("E:", 0) == 0) {
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos) port.udevProperties[line.substr(2, eq - 2)] = line.substr(eq + 1);
    } else if (line.rfind("S:serial/by-id/", 0) == 0) {
      port.byIdLinks.push_back("/dev/" + line.substr(2));
    }
  }
}

// The name udev gives an adapter in /dev/serial/by-id when its database is not there to ask: built from
// the USB device's strings as udev builds it, so that two adapters without a serial number share it.
std::string ByIdName(const LinuxPort& port) {
  auto clean = [](std::string text) {
    for (char& c : text) {
      if (c == ' ') c = '_';
    }
    return text;
  };
  std::string name = "usb-";
  name += clean(port.description);
  if (!port.usbSerial.empty()) {
    name += '_';
    name += clean(port.usbSerial);
  }
  name += "-if";
  name += port.interfaceNumber.empty() ? std::string("00") : port.interfaceNumber;
  if (port.kernelName.rfind("ttyUSB", 0) == 0) name += "-port0";
  return "/dev/serial/by-id/" + name;
}

std::string MachinePath(const fs::path& root, const std::string& path) {
  const std::string r = root.string();
  if (r == "/" || path.compare(0, r.size(), r) != 0) return path;
  const std::string rest = path.substr(r.size());
  return rest.empty() || rest[0] != '/' ? "/" + rest : rest;
}

// The terminals the kernel's console writes to, "tty0 ttyS0", as the console's own entry lists them.
std::set<std::string> ConsoleTerminals(const fs::path& root) {
  std::set<std::string> names;
  std::istringstream consoles(ReadFirstLine(root / "sys/class/tty/console/active"));
  for (std::string name; consoles >> name;) names.insert(name);
  return names;
}

LinuxPort ReadPort(const fs::path& root, const std::set<std::string>& consoles, const std::string& path,
                   const std::string& byPathLink) {
  LinuxPort port;
  port.path = path;
  port.byPathLink = byPathLink;
  const fs::path node = root / fs::path(path).relative_path();
  port.node = Stat(node);
  const fs::path sys = root / "sys";
  std::optional<TtyFacts> tty;
  if (port.node.isCharDevice) {
    port.pseudoTerminal = PseudoTerminalIndex(port.node.major, port.node.minor).has_value();
    tty = TtyOfDevice(port.node.major, port.node.minor, sys.string());
  } else if (!port.node.exists) {
    // A device that left: the device tree may still say what it was.
    std::error_code ec;
    if (fs::exists(sys / "class/tty" / node.filename(), ec)) tty = ReadTtyEntry((sys / "class/tty" / node.filename()).string());
  }
  if (!tty) return port;
  port.kernelName = tty->name;
  port.ttyWithoutDevice = !tty->hasDevice;
  port.kernelConsole = consoles.count(tty->name) != 0;
  port.vendorId = tty->vendorId;
  port.productId = tty->productId;
  port.description = tty->description;
  const fs::path entry = sys / "class/tty" / tty->name;
  if (tty->hasDevice) {
    const fs::path device(tty->devicePath);
    port.driver = LinkName(device / "driver");
    // The serial core's own "port" and "ctrl" devices stand between a UART and its driver (serial8250, the
    // PnP "serial"): the driver that says what the hardware is sits further up.
    for (fs::path up = device.parent_path(); (port.driver == "port" || port.driver == "ctrl") && up != up.root_path();
         up = up.parent_path()) {
      std::error_code ec;
      if (fs::exists(up / "driver", ec)) port.driver = LinkName(up / "driver");
    }
    if (!tty->vendorId.empty()) {
      port.usbSerial = tty->usbSerial;
      port.usbLocation = tty->usbLocation;
      port.interfaceNumber = tty->usbInterface;
    }
    std::error_code ec;
    if (fs::exists(device / "latency_timer", ec)) {
      port.latencyTimer = Stat(device / "latency_timer");
      port.latencyMs = static_cast<int>(WholeNumber(tty->latencyTimer).value_or(0));
    }
  }
  if (port.node.isCharDevice) port.holders = FindHolders(node.string(), (root / "proc").string());
  // The lock file a write honours, by the kernel's name of the device (every name of it locks as one).
  const fs::path lock = root / fs::path(kDefaultLockDir).relative_path() / ("LCK.." + tty->name);
  std::error_code lockEc;
  if (fs::exists(fs::symlink_status(lock, lockEc))) {
    port.lockFile = (fs::path(kDefaultLockDir) / lock.filename()).string();
    port.lockPid = ReadLockPid(lock.string());
    port.lockPidRuns = port.lockPid > 0 && fs::exists(root / "proc" / std::to_string(port.lockPid), lockEc);
  }
  // The kernel's own answer speaks for this process only on this machine's own files: it also knows access
  // lists that the mode bits do not show.
  if (root == "/" && port.node.exists) port.kernelAllows = ::access(node.c_str(), R_OK | W_OK) == 0;
  ReadUdevEntry(root, port, ReadFirstLine(entry / "dev"));
  if (port.byIdLinks.empty() && !port.vendorId.empty()) port.byIdLinks.push_back(ByIdName(port));
  return port;
}

// USB devices with a vendor's serial chip or a CDC-ACM interface, whether or not a port came of them.
std::vector<UsbAdapter> ReadUsbAdapters(const fs::path& root) {
  static const std::set<std::string> kSerialVendors = {"0403", "1a86", "10c4", "067b"};
  std::vector<UsbAdapter> adapters;
  std::error_code ec;
  for (fs::directory_iterator it(root / "sys/bus/usb/devices", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path dev = it->path();
    const std::string name = dev.filename().string();
    std::error_code e;
    if (name.find(':') != std::string::npos || !fs::exists(dev / "idVendor", e)) continue;
    UsbAdapter a{name, ReadFirstLine(dev / "idVendor"), ReadFirstLine(dev / "idProduct"), {}, {}, false};
    const std::string maker = ReadFirstLine(dev / "manufacturer");
    const std::string product = ReadFirstLine(dev / "product");
    a.description = maker + (maker.empty() || product.empty() ? "" : " ") + product;
    bool acm = false;
    for (fs::directory_iterator in(dev, e), stop; !e && in != stop; in.increment(e)) {
      const std::string iname = in->path().filename().string();
      if (iname.rfind(name + ":", 0) != 0) continue;
      acm = acm || (ReadFirstLine(in->path() / "bInterfaceClass") == "02" && ReadFirstLine(in->path() / "bInterfaceSubClass") == "02");
      a.interfaceDrivers.push_back(LinkName(in->path() / "driver"));
      std::error_code te;
      for (fs::directory_iterator t(in->path(), te), tend; !te && t != tend; t.increment(te)) {
        const std::string child = t->path().filename().string();
        if (child.rfind("tty", 0) == 0) a.hasTty = true;
      }
    }
    if (kSerialVendors.count(a.vendorId) != 0 || acm) adapters.push_back(std::move(a));
  }
  std::sort(adapters.begin(), adapters.end(), [](const UsbAdapter& x, const UsbAdapter& y) { return x.location < y.location; });
  return adapters;
}

// The by-path link of each device path, from the port list's identities.
std::vector<std::pair<std::string, std::string>> PortsWithLinks(const fs::path& root, const std::vector<SystemPort>& ports) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const SystemPort& p : ports) {
    const bool link = p.identity.find("/serial/by-path/") != std::string::npos;
    found.emplace_back(MachinePath(root, p.path), link ? MachinePath(root, p.identity) : std::string());
  }
  return found;
}

}  // namespace

std::string SystemRoot() {
  const char* root = std::getenv("HLX520_SYSROOT");
  return root != nullptr && *root != '\0' ? root : "/";
}

LinuxFacts ReadLinuxFacts(const std::string& rootText, const std::string& port) {
  const fs::path root = fs::path(rootText).lexically_normal();
  LinuxFacts facts;
  facts.root = root.string();
  facts.credentials = ReadCredentials(root);
  facts.groups = ReadGroups(root);
  std::error_code ec;
  facts.udevDatabase = fs::is_directory(root / "run/udev/data", ec);
  const std::set<std::string> programs = RunningPrograms(root);
  facts.modemManagerRuns = programs.count("ModemManager") != 0;
  facts.brlttyRuns = programs.count("brltty") != 0;
  facts.brlttyClaims = ReadBrlttyClaims(root);
  const std::vector<std::pair<std::string, std::string>> listed =
      PortsWithLinks(root, ListSystemPorts((root / "sys/class/tty").string(), (root / "dev").string()));
  const std::set<std::string> consoles = ConsoleTerminals(root);
  facts.portNamed = !port.empty();
  if (facts.portNamed) {
    const auto known = std::find_if(listed.begin(), listed.end(), [&port](const auto& p) { return p.first == port; });
    facts.ports.push_back(ReadPort(root, consoles, port, known != listed.end() ? known->second : std::string()));
    return facts;
  }
  for (const auto& [path, link] : listed) facts.ports.push_back(ReadPort(root, consoles, path, link));
  facts.usbAdapters = ReadUsbAdapters(root);
  return facts;
}

}  // namespace platform::doctor
