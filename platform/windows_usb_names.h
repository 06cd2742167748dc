// The names --port gives a USB adapter on Windows, read from the device tree that the registry keeps
// (HKLM\SYSTEM\CurrentControlSet\Enum), as small functions on plain values so that their tests run on
// every system.
//
// usb:SERIAL is the USB device's serial number, which Windows uses as the device's instance name
// (Enum\USB\VID_0403&PID_6001\A10K7XQ2); a device without one gets an instance name Windows makes up, with
// '&' in it, and no usb: name. usb-path:HUB-PORT is where it is plugged in, from the Location Device Manager
// shows (the LocationInformation value, "Port_#0003.Hub_#0002" is usb-path:2-3): the hub's number and
// the port on it, Windows's counterpart of Linux's bus-port.port... names.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform::windows {

// "Port_#0003.Hub_#0002" -> "2-3"; empty for anything else.
std::string UsbPathOfLocation(std::string_view location);

// The serial number an instance name stands for: the name itself, unless Windows made it up ('&' in it).
std::string UsbSerialOfInstance(std::string_view instance);

// A USB device as Enum\USB keeps it.
struct UsbDeviceEntry {
  std::string ids;       // "VID_0403&PID_6001"
  std::string instance;  // "A10K7XQ2"
  std::string location;  // its LocationInformation
};

// The USB device that carries a port of the FTDI driver, whose device name is
// "VID_0403+PID_6001+<serial><channel letter>": the one with the same ids whose serial starts that part
// (the longest such). Null when there is none.
const UsbDeviceEntry* FtdiParent(std::string_view ftdiDevice, const std::vector<UsbDeviceEntry>& usb);

}  // namespace platform::windows
