/*
 * Builds names for USB adapters from device tree text and finds the USB device behind an FTDI
 * port. Locations are reduced to two numbers, with 0 standing for a missing one. FtdiParent
 * rewrites the driver's device name into the form of the USB ids, then compares serials through
 * UsbSerialOfInstance, so devices without a serial are never chosen.
 */
#include "platform/windows_usb_names.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace platform::windows {
namespace {

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The number after `label` in text ("Hub_#0002" -> 2); 0 when there is none.
int NumberAfter(std::string_view text, std::string_view label) {
  const std::size_t at = text.find(label);
  if (at == std::string_view::npos) return 0;
  const char* first = text.data() + at + label.size();
  const char* last = first;
  while (last < text.data() + text.size() && std::isdigit(static_cast<unsigned char>(*last))) ++last;
  int n = 0;
  const auto [end, ec] = std::from_chars(first, last, n);
  // No digits, or a number too large for int, gives 0; leading zeros are harmless, as "0002" reads
  // as 2.
  return ec == std::errc() && end == last && last != first ? n : 0;
}

}  // namespace

std::string UsbPathOfLocation(std::string_view location) {
  const int port = NumberAfter(location, "Port_#");
  const int hub = NumberAfter(location, "Hub_#");
  if (port == 0 || hub == 0) return {};
  return std::to_string(hub) + "-" + std::to_string(port);
}

std::string UsbSerialOfInstance(std::string_view instance) {
  if (instance.empty() || instance.find('&') != std::string_view::npos) return {};
  return std::string(instance);
}

const UsbDeviceEntry* FtdiParent(std::string_view ftdiDevice, const std::vector<UsbDeviceEntry>& usb) {
  const std::size_t first = ftdiDevice.find('+');
  // Without a first '+', first + 1 would wrap to 0, so npos is passed on and one test covers both.
  const std::size_t second = first == std::string_view::npos ? first : ftdiDevice.find('+', first + 1);
  if (second == std::string_view::npos) return nullptr;
  const std::string ids = std::string(ftdiDevice.substr(0, first)) + "&" +
                          std::string(ftdiDevice.substr(first + 1, second - first - 1));
  const std::string_view serialAndChannel = ftdiDevice.substr(second + 1);
  const UsbDeviceEntry* parent = nullptr;
  for (const UsbDeviceEntry& d : usb) {
    const std::string serial = UsbSerialOfInstance(d.instance);
    if (serial.empty() || !SameText(d.ids, ids) || serial.size() > serialAndChannel.size() ||
        !SameText(serialAndChannel.substr(0, serial.size()), serial)) {
      continue;
    }
    // With serials "A10" and "A10K7" both fitting, the longer wins; on equal length the earlier
    // entry stays. The pointer refers into usb, so it lasts only while that vector is unchanged.
    if (parent == nullptr || serial.size() > parent->instance.size()) parent = &d;
  }
  return parent;
}

}  // namespace platform::windows
