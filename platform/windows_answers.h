// What Windows's answers about serial ports mean, as small functions on plain values: COM names, the
// strings of the registry and SetupAPI, and the error codes of the serial calls. They hold no Windows
// headers, so that their tests run on every system.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/serial_error.h"

namespace platform::windows {

// The number in a COM port's name: 12 for "COM12", "com12" and "\\.\COM12"; 0 for anything else.
int ComNumberOf(std::string_view name);
// The path a COM number is opened by: "\\.\COM12".
std::string ComPath(int number);

// "vendor:product" in lower-case hexadecimal from a hardware id such as "USB\VID_0403&PID_6001&REV_0600"
// or "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"; empty when it names no USB vendor and product.
std::string UsbIdOfHardwareId(std::string_view hardwareId);
// A friendly name without its own "(COMn)" at the end: "USB Serial Port (COM5)" -> "USB Serial Port".
std::string DescriptionOfFriendlyName(std::string_view friendlyName);

// Error codes of the serial calls, by number (winerror.h).
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorBadCommand = 22;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorInvalidFunction = 1;
inline constexpr std::uint32_t kErrorSemTimeout = 121;
inline constexpr std::uint32_t kErrorOperationAborted = 995;
inline constexpr std::uint32_t kErrorDeviceNotConnected = 1167;
inline constexpr std::uint32_t kErrorDeviceRemoved = 1617;
inline constexpr std::uint32_t kErrorNoSuchDevice = 433;

// The failure an error code of CreateFileW stands for. A COM port that another program has open answers
// "access denied": that is kBusy, not a matter of permissions.
SerialError OpenErrorOf(std::uint32_t code);
// The failure an error code of ReadFile, WriteFile or the Comm calls stands for on an open port. A USB
// adapter pulled out (or a driver that has lost its device) fails every call with one of a few codes:
// that is the far end gone, kHungUp, as a hang-up is on Linux.
SerialError IoErrorOf(std::uint32_t code);
// Whether a driver refused a modem-line call because the device has no such lines (as pseudo-terminals
// and some adapters do on Linux): no reason to refuse the port.
bool NoModemLines(std::uint32_t code);

}  // namespace platform::windows
