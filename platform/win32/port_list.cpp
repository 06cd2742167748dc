// The list of serial ports on Windows.
//
// The system names its ports itself (COM1, COM7, ...), so a port's COM number is the number in its name and
// no numbering rule applies. The ports are the values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, which every
// serial driver fills in; SetupAPI adds the friendly name and, for USB adapters, vendor and product.
#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <map>

#include "platform/port_list.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_answers.h"

namespace platform {
namespace {

using windows::ComNumberOf;

struct PortDetails {
  std::string description;
  std::string usbId;
};

std::wstring RegistryText(HKEY key, const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS) {
    return {};
  }
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

// The COM names in the system's table of serial devices.
std::vector<std::string> SerialCommNames() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return names;
  }
  for (DWORD i = 0;; ++i) {
    wchar_t valueName[256];
    DWORD nameLength = 256;
    wchar_t data[64];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    const LONG r = ::RegEnumValueW(key, i, valueName, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || type != REG_SZ) continue;
    names.push_back(Utf8Of(std::wstring_view(data, wcsnlen(data, dataSize / sizeof(wchar_t)))));
  }
  ::RegCloseKey(key);
  return names;
}

std::string DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  wchar_t buffer[512] = {};
  if (::SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, reinterpret_cast<BYTE*>(buffer),
                                          sizeof buffer - sizeof(wchar_t), nullptr) == 0) {
    return {};
  }
  return Utf8Of(buffer);  // a multi-string's first entry is the one that names the device
}

// Friendly names and USB ids of the devices of the Ports class, by COM number.
std::map<int, PortDetails> PortClassDetails() {
  std::map<int, PortDetails> details;
  const HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return details;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device) != 0; ++i) {
    const HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    const int number = ComNumberOf(Utf8Of(RegistryText(key, L"PortName")));
    ::RegCloseKey(key);
    if (number == 0) continue;
    details[number] = {windows::DescriptionOfFriendlyName(DeviceProperty(set, device, SPDRP_FRIENDLYNAME)),
                       windows::UsbIdOfHardwareId(DeviceProperty(set, device, SPDRP_HARDWAREID))};
  }
  ::SetupDiDestroyDeviceInfoList(set);
  return details;
}

}  // namespace

// Windows has no folders to look in; the roots stay empty.
PortRoots SystemPortRoots() { return {}; }

std::vector<SystemPort> ListSystemPorts(const std::string& /*deviceRoot*/, const std::string& /*nameRoot*/) {
  const std::map<int, PortDetails> details = PortClassDetails();
  std::vector<SystemPort> found;
  for (const std::string& name : SerialCommNames()) {
    const int number = ComNumberOf(name);
    if (number == 0) continue;
    SystemPort port{.path = windows::ComPath(number), .identity = windows::ComPath(number), .description = {}, .usbId = {},
                    .number = number};
    if (const auto d = details.find(number); d != details.end()) {
      port.description = d->second.description;
      port.usbId = d->second.usbId;
    }
    found.push_back(std::move(port));
  }
  std::sort(found.begin(), found.end(), [](const SystemPort& a, const SystemPort& b) { return a.number < b.number; });
  return found;
}

std::string SameDeviceKey(const std::string& path) {
  if (const int number = ComNumberOf(path); number != 0) return windows::ComPath(number);
  return path;
}

std::string FixedPortPath(int number) { return number >= 1 && number <= 255 ? windows::ComPath(number) : std::string(); }

}  // namespace platform
