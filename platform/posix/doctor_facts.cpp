// The cable doctor's reading of a Linux machine: the device tree (sysfs), the device nodes, the process
// table, the user and group files, the udev database and rules, all under one root folder, so that a copy
// of another machine's files (or a test's fixture) reads as that machine. Under a root other than / every
// path is kept inside it (platform/posix/file_tree.h): the copy may have been built by another user.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/whole_number.h"
#include "platform/doctor_facts.h"
#include "platform/port_list.h"
#include "platform/posix/device_holders.h"
#include "platform/posix/doctor_parsers.h"
#include "platform/posix/file_tree.h"
#include "platform/posix/sysfs_port.h"
#include "platform/posix/tree_ports.h"
#include "platform/posix/uucp_lock.h"

namespace platform::doctor {
namespace fs = std::filesystem;

namespace {

std::string Join(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

FileFacts Stat(const FileTree& tree, const std::string& path) {
  FileFacts f;
  const std::optional<struct stat> st = tree.Stat(path);
  if (!st) return f;
  f.exists = true;
  f.isCharDevice = S_ISCHR(st->st_mode);
  f.isRegular = S_ISREG(st->st_mode);
  f.major = ::major(st->st_rdev);
  f.minor = ::minor(st->st_rdev);
  f.uid = st->st_uid;
  f.gid = st->st_gid;
  f.mode = st->st_mode & 07777;
  return f;
}

Credentials ReadCredentials(const FileTree& tree) {
  Credentials c = ParseProcessStatus(tree.Read("/proc/self/status").value_or(""));
  c.user = UserOfUid(tree.Read("/etc/passwd").value_or(""), c.uid);
  return c;
}

// The kernel names of running programs (/proc/<pid>/comm).
std::set<std::string> RunningPrograms(const FileTree& tree) {
  std::set<std::string> names;
  for (const std::string& name : tree.Names("/proc")) {
    if (WholeNumber(name)) names.insert(tree.FirstLine("/proc/" + name + "/comm"));
  }
  return names;
}

// The adapters brltty's udev rules hand to it. A rule file of the same name in a folder read earlier
// (/etc before /run before /usr/lib) replaces it, and an empty one or a link to /dev/null turns it off.
std::vector<BrlttyClaim> ReadBrlttyClaims(const FileTree& tree) {
  std::vector<BrlttyClaim> claims;
  std::set<std::string> seen;
  for (const char* folder : {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}) {
    std::vector<std::string> names = tree.Names(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (!seen.insert(name).second || name.find("brltty") == std::string::npos) continue;
      const std::string file = Join(folder, name);
      if (tree.ReadLink(file) == "/dev/null") continue;
      for (const std::string& line : tree.Lines(file)) {
        std::vector<RuleKey> keys = ParseRuleLine(line);
        if (const auto ids = ClaimedIds(keys)) claims.push_back({file, ids->first, ids->second, std::move(keys)});
      }
    }
  }
  return claims;
}

// The udev database's properties (E:) and links (S:) of the character device major:minor.
void ReadUdevEntry(const FileTree& tree, LinuxPort& port, const std::string& number) {
  if (number.empty()) return;
  const std::optional<std::string> entry = tree.Read("/run/udev/data/c" + number);
  if (!entry) return;
  port.udevKnown = true;
  ParseUdevEntry(*entry, port.udevProperties, port.byIdLinks);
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

// The terminals the kernel's console writes to, "tty0 ttyS0", as the console's own entry lists them.
std::set<std::string> ConsoleTerminals(const FileTree& tree) {
  return ParseConsoleList(tree.FirstLine("/sys/class/tty/console/active"));
}

// The uucp lock a write would meet there, and the program of the pid it names.
void ReadLock(const FileTree& tree, LinuxPort& port, const std::string& lock) {
  if (!tree.LinkStat(lock)) return;
  port.lockFile = lock;
  port.lockPid = ReadLockPid(tree, lock);
  const std::string process = "/proc/" + std::to_string(port.lockPid);
  port.lockPidRuns = port.lockPid > 0 && tree.Exists(process);
  if (port.lockPidRuns) port.lockProgram = ProgramName(tree, process);
}

LinuxPort ReadPort(const FileTree& tree, const std::set<std::string>& consoles, const std::string& path,
                   const std::string& byPathLink) {
  LinuxPort port;
  port.path = path;
  port.byPathLink = byPathLink;
  port.node = Stat(tree, path);
  std::optional<TtyFacts> tty;
  const std::string ttyEntry = Join("/sys/class/tty", fs::path(path).filename().string());
  if (port.node.isCharDevice) {
    port.pseudoTerminal = PseudoTerminalIndex(port.node.major, port.node.minor).has_value();
    tty = TtyOfDevice(tree, port.node.major, port.node.minor, "/sys");
  } else if (!port.node.exists && tree.Exists(ttyEntry)) {
    // A device that left: the device tree may still say what it was.
    tty = ReadTtyEntry(tree, ttyEntry);
  }
  if (port.node.isCharDevice) port.holders = FindHolders(tree, path, "/proc");
  // The kernel's own answer speaks for this process only on this machine's own files: it also knows access
  // lists that the mode bits do not show.
  if (!tree.Confined() && port.node.exists) port.kernelAllows = ::access(path.c_str(), R_OK | W_OK) == 0;
  // The lock file a write honours, by the kernel's name of the device (every name of it locks as one); a
  // pseudo-terminal's is named after its place under /dev, as the write names it.
  const std::optional<std::string> real = tree.Canonical(path);
  std::string lockName = tty ? "LCK.." + tty->name : std::string();
  if (!tty && port.pseudoTerminal && real && real->rfind("/dev/", 0) == 0) {
    lockName = "LCK.." + real->substr(5);
    std::replace(lockName.begin(), lockName.end(), '/', '_');
  }
  if (!lockName.empty()) ReadLock(tree, port, Join(kDefaultLockDir, lockName));
  if (!tty) return port;
  port.kernelName = tty->name;
  port.ttyWithoutDevice = !tty->hasDevice;
  port.kernelConsole = consoles.count(tty->name) != 0;
  port.vendorId = tty->vendorId;
  port.productId = tty->productId;
  port.description = tty->description;
  port.usbManufacturer = tty->usbManufacturer;
  port.usbProduct = tty->usbProduct;
  port.usbBcd = tty->usbBcd;
  const std::string entry = Join("/sys/class/tty", tty->name);
  if (tty->hasDevice) {
    const fs::path device(tty->devicePath);
    port.driver = LinkName(tree, (device / "driver").string());
    // The serial core's own "port" and "ctrl" devices stand between a UART and its driver (serial8250, the
    // PnP "serial"): the driver that says what the hardware is sits further up.
    for (fs::path up = device.parent_path(); (port.driver == "port" || port.driver == "ctrl") && up != up.root_path();
         up = up.parent_path()) {
      if (tree.Exists((up / "driver").string())) port.driver = LinkName(tree, (up / "driver").string());
    }
    if (!tty->vendorId.empty()) {
      port.usbSerial = tty->usbSerial;
      port.usbLocation = tty->usbLocation;
      port.interfaceNumber = tty->usbInterface;
    }
    if (tree.Exists((device / "latency_timer").string())) {
      port.latencyTimer = Stat(tree, (device / "latency_timer").string());
      port.latencyMs = static_cast<int>(WholeNumber(tty->latencyTimer).value_or(0));
    }
  }
  ReadUdevEntry(tree, port, tree.FirstLine(entry + "/dev"));
  if (port.byIdLinks.empty() && !port.vendorId.empty()) port.byIdLinks.push_back(ByIdName(port));
  return port;
}

// USB devices with a vendor's serial chip or a CDC-ACM interface, whether or not a port came of them.
std::vector<UsbAdapter> ReadUsbAdapters(const FileTree& tree) {
  static const std::set<std::string> kSerialVendors = {"0403", "1a86", "10c4", "067b"};
  const std::string bus = "/sys/bus/usb/devices";
  std::vector<UsbAdapter> adapters;
  for (const std::string& name : tree.Names(bus)) {
    const std::string dev = Join(bus, name);
    if (name.find(':') != std::string::npos || !tree.Exists(dev + "/idVendor")) continue;
    UsbAdapter a;
    a.location = name;
    a.vendorId = tree.FirstLine(dev + "/idVendor");
    a.productId = tree.FirstLine(dev + "/idProduct");
    a.manufacturer = tree.FirstLine(dev + "/manufacturer");
    a.product = tree.FirstLine(dev + "/product");
    a.serial = tree.FirstLine(dev + "/serial");
    a.bcd = tree.FirstLine(dev + "/bcdDevice");
    a.description = a.manufacturer + (a.manufacturer.empty() || a.product.empty() ? "" : " ") + a.product;
    bool acm = false;
    for (const std::string& iname : tree.Names(dev)) {
      if (iname.rfind(name + ":", 0) != 0) continue;
      const std::string in = Join(dev, iname);
      acm = acm || (tree.FirstLine(in + "/bInterfaceClass") == "02" && tree.FirstLine(in + "/bInterfaceSubClass") == "02");
      a.interfaceDrivers.push_back(LinkName(tree, in + "/driver"));
      for (const std::string& child : tree.Names(in)) {
        if (child.rfind("tty", 0) == 0) a.hasTty = true;
      }
    }
    if (kSerialVendors.count(a.vendorId) != 0 || acm) adapters.push_back(std::move(a));
  }
  std::sort(adapters.begin(), adapters.end(), [](const UsbAdapter& x, const UsbAdapter& y) { return x.location < y.location; });
  return adapters;
}

// The tree a root names: the machine's own files for "/", else the copy kept inside its root.
std::optional<FileTree> TreeOf(const std::string& root) {
  if (fs::path(root).lexically_normal() == "/") return std::nullopt;
  return FileTree(root);
}

}  // namespace

std::string SystemRoot() {
  const char* root = std::getenv("HLX520_SYSROOT");
  return root != nullptr && *root != '\0' ? root : "/";
}

RootChoice ChooseSystemRoot(const std::string& given) {
  if (!given.empty()) return {given, {}};
  const std::string fromEnvironment = SystemRoot();
  // Root reads what any user may have built there: only a root named on the command line is taken.
  if (fromEnvironment != "/" && ::geteuid() == 0) {
    return {"/", "HLX520_SYSROOT is not taken when run as root: this machine's own files are read; give --sysroot " +
                     fromEnvironment + " to read that copy instead"};
  }
  return {fromEnvironment, {}};
}

std::string PortOfNumber(const std::string& root, int number) {
  const std::optional<FileTree> copy = TreeOf(root);
  const FileTree& tree = copy ? *copy : SystemFiles();
  const std::vector<SystemPort> ports = ListSystemPorts(tree, "/sys/class/tty", "/dev");
  return number >= 1 && static_cast<std::size_t>(number) <= ports.size() ? ports[number - 1].path : std::string();
}

LinuxFacts ReadLinuxFacts(const std::string& rootText, const std::string& port) {
  const std::optional<FileTree> copy = TreeOf(rootText);
  const FileTree& tree = copy ? *copy : SystemFiles();
  LinuxFacts facts;
  facts.root = copy ? rootText : "/";
  facts.credentials = ReadCredentials(tree);
  facts.groups = ParseGroupFile(tree.Read("/etc/group").value_or(""));
  const std::optional<struct stat> udev = tree.Stat("/run/udev/data");
  facts.udevDatabase = udev && S_ISDIR(udev->st_mode);
  const std::set<std::string> programs = RunningPrograms(tree);
  facts.modemManagerRuns = programs.count("ModemManager") != 0;
  facts.brlttyRuns = programs.count("brltty") != 0;
  facts.brlttyClaims = ReadBrlttyClaims(tree);
  const std::vector<SystemPort> listed = ListSystemPorts(tree, "/sys/class/tty", "/dev");
  const auto linkOf = [](const SystemPort& p) {
    return p.identity.find("/serial/by-path/") != std::string::npos ? p.identity : std::string();
  };
  const std::set<std::string> consoles = ConsoleTerminals(tree);
  facts.portNamed = !port.empty();
  if (facts.portNamed) {
    const auto known = std::find_if(listed.begin(), listed.end(), [&port](const SystemPort& p) { return p.path == port; });
    facts.ports.push_back(ReadPort(tree, consoles, port, known != listed.end() ? linkOf(*known) : std::string()));
    return facts;
  }
  for (const SystemPort& p : listed) facts.ports.push_back(ReadPort(tree, consoles, p.path, linkOf(p)));
  facts.usbAdapters = ReadUsbAdapters(tree);
  return facts;
}

}  // namespace platform::doctor
