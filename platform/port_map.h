// COM numbers and device paths.
//
// The rule: the machine's serial devices are the entries of /sys/class/tty that have a device behind them,
// less the on-board UARTs the kernel reports as absent (type 0). USB adapters (ttyUSB, ttyACM, anything
// under a USB bus) come first, then the rest; within each group devices are ordered by name, with numbers
// compared as numbers (ttyUSB2 before ttyUSB10). They get the COM numbers 1, 2, 3... in that order.
// The environment variable HLX520_COM<n>=<path> pins number n to any path; a pinned number is skipped by
// the rule, and a device that is pinned to a number gets no second one. PinPort() does the same from
// inside the process (used by front ends that take a device path).
#pragma once
#include <string>
#include <vector>

namespace platform {

struct PortInfo {
  int number = 0;
  std::string path;
  std::string description;  // "vendor product" for USB adapters, empty otherwise
};

class PortMap {
 public:
  // sysfsTtyRoot and devRoot are where the devices are looked up; tests point them at a fixture.
  explicit PortMap(std::string sysfsTtyRoot = "/sys/class/tty", std::string devRoot = "/dev");

  // Every numbered port, ascending, up to maxNumber.
  std::vector<PortInfo> List(int maxNumber = 255) const;
  // The device path of COM number n, empty when nothing has that number.
  std::string PathOf(int number) const;
  // The number of a device path, 0 when it has none.
  int NumberOf(const std::string& path) const;

 private:
  std::string sysRoot_;
  std::string devRoot_;
};

// Pins COM number n to path for the rest of the process (an empty path removes the pin). Takes
// precedence over HLX520_COM<n>.
void PinPort(int number, const std::string& path);

// The path of COM number n under the machine's map (pins included).
std::string PortPath(int number);

}  // namespace platform
