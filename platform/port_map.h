// COM numbers and device paths.
//
// The operating system's port list (platform/port_list.h) gives the machine's serial devices in the
// order of the numbering rule; the first look gives them the COM numbers 1, 2, 3... in that order.
//
// A number once given stays with its device for the life of the map, the device known by its stable
// identity, so that plugging or unplugging an adapter between the port search and a Write cannot make a
// number open another device. A device seen later gets the next number never given; a device that left
// leaves a hole (its number leads nowhere until it comes back).
//
// The environment variable HLX520_COM<n>=<path> pins number n to any path; a pinned number is skipped by
// the rule, and a device that is pinned to a number gets no second one. PinPort() does the same from
// inside the process (used by front ends that take a device path).
//
// The kernel's console (see ListSystemPorts) gets no number, not even a pinned one: nothing that lists or
// numbers ports offers it, so neither the window nor a number can send a wake-up into it.
#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct PortInfo {
  int number = 0;
  std::string path;
  std::string description;  // "manufacturer product" for USB adapters, empty otherwise
  std::string usbId;        // "vendor:product" in hexadecimal for USB adapters, empty otherwise
  int latencyMs = 0;        // the adapter's latency timer (FTDI adapters), 0 when it shows none
  std::string usbSerial;    // the USB adapter's serial number, empty when it has none
  std::string usbPath;      // where the USB adapter is plugged in ("1-2.3"), empty for other devices
};

class PortMap {
 public:
  // The machine's own devices.
  PortMap();
  // Devices looked up under other roots (see PortRoots); tests point them at a fixture.
  PortMap(std::string deviceRoot, std::string nameRoot, std::string commandLine = {});

  // Every numbered port that is present now, ascending, up to maxNumber.
  std::vector<PortInfo> List(int maxNumber = 255);
  // The device path of COM number n, empty when nothing present has that number; a settled number's path
  // without looking at the machine.
  std::string PathOf(int number);
  // Settles what number n opens from now on (see SettlePort).
  void Settle(int number, const std::string& path);
  // The number of a device path, 0 when it has none.
  int NumberOf(const std::string& path);
  // The number of a device path; a path without one is pinned to a number that nothing has had.
  // 0 when every number is taken.
  int NumberFor(const std::string& path);
  // The same, with what is known of the port: the listed one a path leads to (under the name it is listed
  // by), else the path pinned to a new number. Looks at the machine once.
  PortInfo PortFor(const std::string& path);
  // A number that nothing has had and no pin holds, kept from the devices seen later; 0 when none is left.
  int UnusedNumber();
  // The kernel name of the console that path leads to ("ttyS0"), empty when it leads to none. Looks at the
  // machine once.
  std::string KernelConsoleOf(const std::string& path);
  // Starts afresh over other roots, forgetting the numbers given and settled (tests point the process's map at a fixture).
  void Rebase(std::string deviceRoot, std::string nameRoot, std::string commandLine = {});

 private:
  // Looks at the machine, gives numbers to devices that have none and returns what is there now.
  std::vector<PortInfo> Refresh();
  // The listed port a path leads to.
  std::optional<PortInfo> Find(const std::string& path);
  int NextFreeNumber(const std::map<int, std::string>& pins);

  std::string deviceRoot_;
  std::string nameRoot_;
  std::string commandLine_;
  std::mutex mutex_;
  std::map<std::string, int> numberOf_;  // stable identity -> number given to it
  std::map<int, std::string> given_;     // number -> stable identity
  std::map<int, std::string> settled_;   // number -> the path chosen for it once, by the command line
};

// The process's own map of the machine's ports: every COM number the updater uses is looked up here.
PortMap& MachinePorts();

// Pins COM number n to path for the rest of the process (an empty path removes the pin). Takes
// precedence over HLX520_COM<n>.
void PinPort(int number, const std::string& path);

// Settles what COM number n opens on the process's map (until it is rebased), as the command line found it
// once from its --port value: PortPath(n) answers with `path` from then on without looking at the machine
// again (an empty path: n leads nowhere). Nothing else (List, NumberOf) sees it.
void SettlePort(int number, const std::string& path);

// The path of COM number n: the settled one, else on the process's map (pins included).
std::string PortPath(int number);

}  // namespace platform
