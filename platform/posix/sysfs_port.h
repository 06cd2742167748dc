// What the kernel's device tree (sysfs) tells about a terminal: whether a device number is a terminal at
// all, whether it is an on-board UART or sits on USB, the UART type the serial core reports, and a name
// for the device that survives renumbering.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/posix/file_tree.h"

namespace platform {

struct TtyFacts {
  std::string name;       // kernel name, "ttyUSB0"
  bool hasDevice = false;  // a device stands behind it (consoles and pseudo-terminals have none)
  bool onUsb = false;      // the device hangs off a USB bus (USB-serial adapters, CDC-ACM)
  std::string subsystem;   // the device's own bus: "usb-serial", "usb", "platform", "pnp", "serial-base"...
  std::string uartType;    // the serial core's `type` attribute ("0" = the port was probed and is absent)
  std::string vendorId;    // USB idVendor and idProduct, when on USB
  std::string productId;
  std::string description;  // "manufacturer product" of the USB device, when it says
  std::string devicePath;   // canonical sysfs path of the device, empty without one
  std::string latencyTimer;  // the adapter's latency_timer in ms (FTDI adapters), empty when it has none
  std::string usbSerial;     // the USB device's serial number, empty when it has none
  std::string usbManufacturer;  // the USB device's own strings, as udev rules match them
  std::string usbProduct;
  std::string usbBcd;           // its bcdDevice ("0600"), the third field of a rule's ENV{PRODUCT}
  std::string usbLocation;   // the USB device's sysfs name, where it is plugged in: bus-port.port... ("1-2.3")
  std::string usbInterface;  // bInterfaceNumber of the USB interface the tty belongs to ("00")

  // An on-board UART that the kernel found absent: a serial-core port of type 0 that is not on USB.
  bool AbsentUart() const { return hasDevice && !onUsb && uartType == "0"; }
};

// Reads a class/tty entry (a folder such as /sys/class/tty/ttyS0). The tree's form reads it under the
// tree's root, and the paths it gives (devicePath) are the tree's.
TtyFacts ReadTtyEntry(const std::string& entry);
TtyFacts ReadTtyEntry(const FileTree& tree, const std::string& entry);

// A sysfs attribute's value: the file's first line without its trailing white space; empty when unreadable.
std::string ReadFirstLine(const std::filesystem::path& file);

// The last name of where a sysfs link leads ("usb-serial" for a device's subsystem link, "ftdi_sio" for its
// driver); empty when it leads nowhere.
std::string LinkName(const std::filesystem::path& link);
std::string LinkName(const FileTree& tree, const std::string& link);

// The tty entry of a character device number, looked up through <sysRoot>/dev/char/<major>:<minor>.
// Nothing when sysfs has no entry for the number or the entry is not a terminal's (a memory device,
// say); pseudo-terminal slaves have no entry either.
std::optional<TtyFacts> TtyOfDevice(unsigned major, unsigned minor, const std::string& sysRoot = "/sys");
std::optional<TtyFacts> TtyOfDevice(const FileTree& tree, unsigned major, unsigned minor, const std::string& sysRoot = "/sys");

// Whether sysfs knows the number at all, so that "not in sysfs" can be told from "sysfs says not a tty".
bool SysfsKnowsDevice(unsigned major, unsigned minor, const std::string& sysRoot = "/sys");

// How a port answered the kernel's serial-information request (TIOCGSERIAL): the errno it failed with,
// or 0 and the UART type it reported. USB-serial and CDC-ACM drivers zero the structure, so their type
// is 0 as well, which is why the type alone decides nothing.
struct SerialInfoAnswer {
  int err = 0;
  int type = 0;
};

// Whether a terminal is an RS-232 port: every terminal is, except an on-board UART that both the serial
// core and sysfs report as absent. facts is null when sysfs had nothing to say about the device.
bool IsRs232Port(const SerialInfoAnswer& answer, const TtyFacts* facts);

}  // namespace platform
