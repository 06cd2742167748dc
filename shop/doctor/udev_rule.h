// The udev rules the doctor and the write's cause line suggest: one builder, so that every rule matches the
// device as udev sees it (a link's name is no kernel name) and goes into the one file the README and the
// package name.
#pragma once
#include <string>
#include <string_view>

namespace shop::doctor {

inline constexpr const char* kCableRulesFile = "/etc/udev/rules.d/70-hlx520-cable.rules";

// What a rule can match a serial port by.
struct RuleTarget {
  std::string vendorId;    // a USB adapter's ids ("0403", "6001"), empty off USB
  std::string productId;
  std::string kernelName;  // the kernel's name of the device a name leads to ("ttyS0", "ttyUSB0")
};

// ATTRS{idVendor}=="0403", ATTRS{idProduct}=="6001" for a USB adapter, else KERNEL=="ttyS0".
std::string RuleMatch(const RuleTarget& target);
// The rule that lets the dialout group open the port.
std::string AccessRule(const RuleTarget& target);
// The rule that keeps ModemManager away from the port.
std::string ModemManagerRule(const RuleTarget& target);

// Whether value matches a udev match value: a shell glob (*, ?, [a-z], [!a-z]), or several apart by '|'.
bool UdevGlob(std::string_view pattern, std::string_view value);

}  // namespace shop::doctor
