// The doctor's checks of a Windows machine, per COM port: the device and the problem code the configuration
// manager gives it, under Wine the Unix device it leads to, a number the window cannot offer, another program
// that has the port, and an FTDI adapter's latency timer.
#include <string>

#include "shop/doctor/checks.h"
#include "platform/windows_answers.h"

namespace shop::doctor {
namespace {

using platform::doctor::WindowsPort;

constexpr int kWindowPorts = 20;  // the window offers COM1 to COM20
constexpr std::uint32_t kCannotStart = 10;
constexpr const char* kPortsBranch = "Device Manager (devmgmt.msc), Ports (COM & LPT)";

// What Device Manager says for the problem codes a serial adapter meets, and what to do.
struct Problem {
  std::uint32_t code;
  const char* says;
  const char* fix;
};
constexpr Problem kProblems[] = {
    {1, "This device is not configured correctly", "update the adapter's driver"},
    {3, "The driver for this device might be corrupted", "uninstall the device and plug the adapter in again"},
    {10, "This device cannot start", "update the adapter's driver, or plug it into another USB socket"},
    {14, "This device cannot work properly until you restart your computer", "restart the computer"},
    {18, "Reinstall the drivers for this device", "uninstall the device and plug the adapter in again"},
    {22, "This device is disabled", "enable it in Device Manager (the device's menu, Enable device)"},
    {24, "This device is not present, is not working properly, or does not have all its drivers installed",
     "plug the adapter in again, or install its maker's driver"},
    {28, "The drivers for this device are not installed", "install the adapter maker's driver"},
    {31, "This device is not working properly because Windows cannot load the drivers required for this device",
     "install the adapter maker's driver"},
    {43, "Windows has stopped this device because it has reported problems", "plug the adapter in again; if it stays, replace the cable"},
    {45, "Currently, this hardware device is not connected to the computer", "plug the cable in"},
    {52, "Windows cannot verify the digital signature for the drivers required for this device", "install a signed driver from the adapter's maker"},
};

// A USB adapter left without a port is named by its ids.
std::string Label(const WindowsPort& p) { return p.name.empty() ? "usb " + p.usbId : p.name; }

Line Device(const WindowsPort& p) {
  Line l{Label(p), p.name.empty() ? "adapter" : "device", Status::kOk, {}, {}};
  const std::string chip = ChipName(p.usbId, "");
  const std::string what = (p.friendlyName.empty() ? p.name : p.friendlyName) +
                           (p.usbId.empty() ? "" : ", " + (chip.empty() ? std::string() : chip + " ") + p.usbId);
  if (!p.hasProblem) {
    l.text = what;
    return l;
  }
  l.status = Status::kFail;
  const Problem* known = nullptr;
  for (const Problem& problem : kProblems) {
    if (problem.code == p.problemCode) known = &problem;
  }
  l.text = what + ": problem code " + std::to_string(p.problemCode) + (known != nullptr ? std::string(", \"") + known->says + "\"" : "");
  l.fix = known != nullptr ? known->fix : "open the device's Properties in Device Manager and follow what it says";
  // Prolific's current drivers refuse the chips it no longer makes, with code 10.
  if (chip == "PL2303" && p.problemCode == kCannotStart) {
    l.text += " (an older PL2303 chip that the current Prolific driver refuses)";
    l.fix = "replace the cable with one of a current chip (FTDI, CP210x, CH340, or a newer PL2303), or install the "
            "older Prolific driver that still supports this chip and keep Windows Update from replacing it";
  }
  return l;
}

// What kind of Unix device a COM name leads to under Wine, by the names Linux gives them.
std::string UnixDeviceKind(const std::string& device) {
  if (device.starts_with("/dev/pts/")) return "a pseudo-terminal, as the simulated radio gives";
  if (device.starts_with("/dev/ttyUSB") || device.starts_with("/dev/ttyACM")) return "a USB serial adapter";
  if (device.starts_with("/dev/ttyS")) return "a serial port of the machine";
  return {};
}

// Under Wine a COM name is a link in the prefix to a Unix device; a link that leads nowhere still opens as
// a port there, so only this line tells that a write would find no radio.
Line WineMapping(const WindowsPort& p) {
  Line l{p.name, "wine", Status::kOk, {}, {}};
  if (!p.wineDevice.empty()) {
    const std::string kind = UnixDeviceKind(p.wineDevice);
    l.text = "leads to " + p.wineDevice + (kind.empty() ? "" : " (" + kind + ")") + " through Wine's link " + p.wineLink;
    return l;
  }
  l.status = Status::kFail;
  l.text = "Wine's link " + p.wineLink + " leads to no device (a simulated radio that has ended, an adapter unplugged)";
  l.fix = "start the simulated radio again (or plug the adapter in) and point the link at the device it gives: ln -sfn "
          "/dev/pts/N " + p.wineLink;
  return l;
}

Line Number(const WindowsPort& p) {
  const int number = platform::windows::ComNumberOf(p.name);
  Line l{p.name, "number", Status::kOk, "the window lists it", {}};
  if (number <= kWindowPorts) return l;
  // A failure: the window is the operator's tool, and it cannot offer this port at all.
  l.status = Status::kFail;
  l.text = "above COM" + std::to_string(kWindowPorts) + ", the last the window lists; hlx520-flash.exe --port " + p.name +
           " works as it is";
  l.fix = std::string("for the window, give it a lower number: ") + kPortsBranch + ", the port's Properties, Port Settings, "
          "Advanced..., COM Port Number (one from 1 to 20 that is not in use), then plug the adapter in again";
  return l;
}

Line Holder(const WindowsPort& p) {
  Line l{p.name, "holders", Status::kOk, "no other program has it open", {}};
  if (!p.openError || *p.openError == 0) {
    if (!p.openError) l.text = "not looked at (opening it would start a connection)";
    return l;
  }
  if (*p.openError == platform::windows::kErrorAccessDenied || *p.openError == platform::windows::kErrorSharingViolation) {
    l.status = Status::kFail;
    l.text = p.updaterHolds ? "in use by another updater (hlx520-flash or hlx520-updater)"
                            : "in use by another program (Windows does not say which)";
    l.fix = "close the other program (a terminal, another updater, a modem or sync tool) before a write";
  } else {
    l.status = Status::kWarn;
    l.text = "could not be opened: Windows error " + std::to_string(*p.openError);
    l.fix = "plug the adapter in again; if it stays, look at the port in Device Manager";
  }
  return l;
}

Line Latency(const WindowsPort& p) {
  Line l{p.name, "latency", Status::kOk, "latency timer " + std::to_string(p.latencyMs) + " ms", {}};
  if (p.latencyMs <= 2) return l;
  l.status = Status::kWarn;
  l.text += ": every answer can wait that long, which slows a write; only an administrator can change it";
  l.fix = p.latencyAdvice.empty() ? std::string(kPortsBranch) + ", the port's Properties, Port Settings, Advanced..., "
                                    "Latency Timer (msec) = 1, then plug the adapter in again"
                                  : p.latencyAdvice;
  return l;
}

}  // namespace

std::vector<Line> CheckWindows(const platform::doctor::WindowsFacts& facts) {
  std::vector<Line> lines;
  for (const WindowsPort& p : facts.ports) {
    const Line device = Device(p);
    lines.push_back(device);
    if (device.status == Status::kFail || p.name.empty()) continue;
    if (!p.wineLink.empty()) {
      const Line mapping = WineMapping(p);
      lines.push_back(mapping);
      if (mapping.status == Status::kFail) continue;
    }
    lines.push_back(Number(p));
    lines.push_back(Holder(p));
    if (p.latencyMs > 0) lines.push_back(Latency(p));
  }
  if (lines.empty()) {
    lines.push_back({"-", "ports", Status::kFail,
                     facts.portNamed ? "no such COM port" : "no COM port found",
                     "plug the cable in and look under Ports (COM & LPT) in Device Manager (devmgmt.msc)"});
  }
  return lines;
}

}  // namespace shop::doctor
