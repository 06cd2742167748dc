// COM numbers and device paths.
//
// The rule: the machine's serial devices are the entries of /sys/class/tty that have a device behind them,
// less the on-board UARTs the kernel reports as absent (type 0). USB adapters (ttyUSB, ttyACM, anything
// under a USB bus) come first, then the rest; within each group devices are ordered by name, with numbers
// compared as numbers (ttyUSB2 before ttyUSB10). The first look gives them the COM numbers 1, 2, 3... in
// that order.
//
// A number once given stays with its device for the life of the map, the device known by its stable
// identity (its /dev/serial/by-path link, else its sysfs device), so that plugging or unplugging an
// adapter between the port search and a Write cannot make a number open another device. A device seen
// later gets the next number never given; a device that left leaves a hole (its number leads nowhere
// until it comes back).
//
// The environment variable HLX520_COM<n>=<path> pins number n to any path; a pinned number is skipped by
// the rule, and a device that is pinned to a number gets no second one. PinPort() does the same from
// inside the process (used by front ends that take a device path).
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct PortInfo {
  int number = 0;
  std::string path;
  std::string description;  // "manufacturer product" for USB adapters, empty otherwise
  std::string usbId;        // "vendor:product" in hexadecimal for USB adapters, empty otherwise
};

class PortMap {
 public:
  // sysfsTtyRoot and devRoot are where the devices are looked up; tests point them at a fixture.
  explicit PortMap(std::string sysfsTtyRoot = "/sys/class/tty", std::string devRoot = "/dev");

  // Every numbered port that is present now, ascending, up to maxNumber.
  std::vector<PortInfo> List(int maxNumber = 255);
  // The device path of COM number n, empty when nothing present has that number.
  std::string PathOf(int number);
  // The number of a device path, 0 when it has none.
  int NumberOf(const std::string& path);
  // The number of a device path; a path without one is pinned to a number that nothing has had.
  // 0 when every number is taken.
  int NumberFor(const std::string& path);
  // Starts afresh over other roots, forgetting the numbers given (tests point the process's map at a fixture).
  void Rebase(std::string sysfsTtyRoot, std::string devRoot);

 private:
  struct Present {
    int number;
    std::string path;
    std::string description;
    std::string usbId;
  };
  // Looks at the machine, gives numbers to devices that have none and returns what is there now.
  std::vector<Present> Refresh();
  int NextFreeNumber(const std::map<int, std::string>& pins);

  std::string sysRoot_;
  std::string devRoot_;
  std::mutex mutex_;
  std::map<std::string, int> numberOf_;  // stable identity -> number given to it
  std::map<int, std::string> given_;     // number -> stable identity
};

// The process's own map of the machine's ports: every COM number the updater uses is looked up here.
PortMap& MachinePorts();

// Pins COM number n to path for the rest of the process (an empty path removes the pin). Takes
// precedence over HLX520_COM<n>.
void PinPort(int number, const std::string& path);

// The path of COM number n on the process's map (pins included).
std::string PortPath(int number);

}  // namespace platform
