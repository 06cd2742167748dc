// The operating system's half of the port map: which serial devices the machine has now, in the order of
// the numbering rule, each with a name that stays with it while it is plugged in.
#pragma once
#include <string>
#include <vector>

namespace platform {

// Where the port list looks: the system's table of serial devices, the folder of their names and the
// kernel's command line, whose console= names the terminals its console writes to (/sys/class/tty, /dev and
// /proc/cmdline on Linux).
struct PortRoots {
  std::string devices;
  std::string names;
  std::string commandLine;
};

// The roots of the machine's own devices.
PortRoots SystemPortRoots();

struct SystemPort {
  std::string path;         // the device's name to open it by
  std::string identity;     // stays with the device across renumbering, for as long as it is plugged in
  std::string description;  // "manufacturer product" for USB adapters, empty otherwise
  std::string usbId;        // "vendor:product" in hexadecimal for USB adapters, empty otherwise
  int number = 0;           // the COM number the system itself gives the device (Windows); 0 = the rule gives one
  int latencyMs = 0;        // the adapter's latency timer (FTDI adapters), 0 when it shows none
  std::string usbSerial;    // the USB adapter's serial number, empty when it has none
  std::string usbPath;      // where the USB adapter is plugged in ("1-2.3"), empty for other devices
  bool kernelConsole = false;  // the kernel's console writes here (console=ttyS0): the rule gives it no number
};

// The machine's serial devices under deviceRoot and nameRoot, in the order of the numbering rule. The
// kernel's console is among them, marked: the terminals its own entry under deviceRoot lists as active, and
// those the command line file names with console= (none read when it is empty).
std::vector<SystemPort> ListSystemPorts(const std::string& deviceRoot, const std::string& nameRoot,
                                        const std::string& commandLine = {});

// One line that tells the operator how to lower the latency timer of the USB adapter at path, where the
// system keeps that timer as a driver setting only the operator can change (Windows); empty where the
// device lowers it itself while the port is open (Linux), or where it is already low.
std::string AdapterLatencyAdvice(const std::string& path);

// The one notion of "the same device": two paths with the same key open one device, whatever names they use
// (a symlink such as /dev/serial/by-id/..., the device's own name, \\.\COM7 and COM7).
std::string SameDeviceKey(const std::string& path);

// The path the system itself gives COM number n whether or not a device is listed there (Windows's
// \\.\COMn); empty where the numbering rule decides (Linux).
std::string FixedPortPath(int number);

}  // namespace platform
