// The list of serial ports on Windows.
//
// The system names its ports itself (COM1, COM7, ...), so a port's COM number is the number in its name and
// no numbering rule applies. The ports are the values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, which every
// serial driver fills in; SetupAPI adds the friendly name and, for USB adapters, vendor and product; the
// registry's device tree their usb: and usb-path: names (platform/windows_usb_names.h). Under Wine, where a
// COM name is a link to a Unix device (a pseudo-terminal for the simulator), the device is the description.
#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <map>

#include "platform/ftdi_latency.h"
#include "platform/port_list.h"
#include "platform/win32/device_property.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_answers.h"
#include "platform/windows_usb_names.h"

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

// A value's type and bytes as the registry holds them; type 0 when it is missing or cannot be read.
RegistryValue RawRegistryValue(HKEY key, const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size > 4096) return {};
  RegistryValue value{type, std::vector<std::uint8_t>(size)};
  if (::RegQueryValueExW(key, name, nullptr, &type, value.data.data(), &size) != ERROR_SUCCESS) return {};
  value.data.resize(size);
  return value;
}

// The names of a key's subkeys.
std::vector<std::wstring> SubkeyNames(HKEY key) {
  std::vector<std::wstring> names;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD length = 256;
    const LONG r = ::RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r == ERROR_SUCCESS) names.emplace_back(name, length);
  }
  return names;
}

// A key's text value below HKLM; empty when the key or the value is missing.
std::string MachineText(const std::wstring& keyPath, const wchar_t* name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  const std::string text = Utf8Of(RegistryText(key, name));
  ::RegCloseKey(key);
  return text;
}

// The instances of every device of one bus in the registry's device tree: Enum\<bus>\<device>\<instance>.
template <typename Each>
void ForEachInstance(const std::wstring& bus, Each each) {
  const std::wstring root = L"SYSTEM\\CurrentControlSet\\Enum\\" + bus;
  HKEY busKey = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, root.c_str(), 0, KEY_READ, &busKey) != ERROR_SUCCESS) return;
  for (const std::wstring& device : SubkeyNames(busKey)) {
    HKEY deviceKey = nullptr;
    if (::RegOpenKeyExW(busKey, device.c_str(), 0, KEY_READ, &deviceKey) != ERROR_SUCCESS) continue;
    for (const std::wstring& instance : SubkeyNames(deviceKey)) each(root + L"\\" + device + L"\\" + instance, device, instance);
    ::RegCloseKey(deviceKey);
  }
  ::RegCloseKey(busKey);
}

// The Device Parameters of every FTDI adapter the machine has known, from the driver's own branch of the
// device tree (Enum\FTDIBUS\<device>\<instance>), where its PortName and LatencyTimer are kept.
std::vector<FtdiParameters> FtdiAdapters() {
  std::vector<FtdiParameters> adapters;
  ForEachInstance(L"FTDIBUS", [&](const std::wstring&, const std::wstring& device, const std::wstring& instance) {
    const std::optional<std::string> name = FtdiParametersKey("FTDIBUS\\" + Utf8Of(device) + "\\" + Utf8Of(instance));
    HKEY parameters = nullptr;
    if (!name || ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, WideOf(*name).c_str(), 0, KEY_READ, &parameters) != ERROR_SUCCESS) {
      return;
    }
    adapters.push_back({*name, RawRegistryValue(parameters, L"PortName"), RawRegistryValue(parameters, L"LatencyTimer")});
    ::RegCloseKey(parameters);
  });
  return adapters;
}

struct UsbNames {
  std::string serial;
  std::string path;
};

// The usb: and usb-path: names of the USB adapters' ports, by COM number: a port of a USB device's own
// driver (CDC-ACM, CH340, CP210x, PL2303) has its PortName below the USB device; an FTDI port below the
// FTDI driver's device, whose USB device is found by its serial number.
std::map<int, UsbNames> UsbNamesByNumber() {
  std::map<int, UsbNames> names;
  std::vector<windows::UsbDeviceEntry> usb;
  ForEachInstance(L"USB", [&](const std::wstring& key, const std::wstring& device, const std::wstring& instance) {
    const windows::UsbDeviceEntry entry{Utf8Of(device), Utf8Of(instance), MachineText(key, L"LocationInformation")};
    if (const int n = ComNumberOf(MachineText(key + L"\\Device Parameters", L"PortName")); n != 0) {
      names[n] = {windows::UsbSerialOfInstance(entry.instance), windows::UsbPathOfLocation(entry.location)};
    }
    usb.push_back(entry);
  });
  ForEachInstance(L"FTDIBUS", [&](const std::wstring& key, const std::wstring& device, const std::wstring&) {
    const int n = ComNumberOf(MachineText(key + L"\\Device Parameters", L"PortName"));
    if (n == 0) return;
    if (const windows::UsbDeviceEntry* parent = windows::FtdiParent(Utf8Of(device), usb)) {
      names[n] = {windows::UsbSerialOfInstance(parent->instance), windows::UsbPathOfLocation(parent->location)};
    }
  });
  return names;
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

// A text Wine's kernel32 gave, allocated on the process heap, taken and freed.
template <typename Char>
std::basic_string<Char> TakeHeapText(Char* text) {
  if (text == nullptr) return {};
  std::basic_string<Char> taken(text);
  ::HeapFree(::GetProcessHeap(), 0, text);
  return taken;
}

}  // namespace

WineLink WineLinkOf(int number) {
  // Wine's own exports, which Windows lacks: there the COM names stay as they are, with no link to show.
  using UnixNameOf = char* (*)(const wchar_t*);
  using DosNameOf = wchar_t* (*)(const char*);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return {};
  // Through void (*)(), the type that stands for any function, as GetProcAddress's own type does not.
  using AnyFunction = void (*)();
  const auto unixNameOf =
      reinterpret_cast<UnixNameOf>(reinterpret_cast<AnyFunction>(::GetProcAddress(kernel, "wine_get_unix_file_name")));
  const auto dosNameOf =
      reinterpret_cast<DosNameOf>(reinterpret_cast<AnyFunction>(::GetProcAddress(kernel, "wine_get_dos_file_name")));
  if (unixNameOf == nullptr || dosNameOf == nullptr || number < 1) return {};
  WineLink found;
  found.link = TakeHeapText(unixNameOf(WideOf(windows::ComPath(number)).c_str()));
  if (found.link.empty()) {
    // Wine names no link that leads nowhere; it sits in the prefix's dosdevices folder beside the drives.
    std::string drive = TakeHeapText(unixNameOf(L"C:\\"));
    if (!drive.ends_with("/c:/")) return {};
    drive.resize(drive.size() - 3);
    found.link = drive + "com" + std::to_string(number);
    return found;
  }
  // The link's end, as the file system names it once every link on the way is followed; opened for no
  // access, so that nothing is read from the device or written to it.
  const std::wstring dosLink = TakeHeapText(dosNameOf(found.link.c_str()));
  const HANDLE h = dosLink.empty() ? INVALID_HANDLE_VALUE
                                   : ::CreateFileW(dosLink.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return found;
  wchar_t end[MAX_PATH * 4] = {};
  const DWORD length = ::GetFinalPathNameByHandleW(h, end, MAX_PATH * 4, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  ::CloseHandle(h);
  if (length == 0 || length >= MAX_PATH * 4) return found;
  found.device = TakeHeapText(unixNameOf(end));
  return found;
}

std::string DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  wchar_t buffer[512] = {};
  if (::SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, reinterpret_cast<BYTE*>(buffer),
                                          sizeof buffer - sizeof(wchar_t), nullptr) == 0) {
    return {};
  }
  return Utf8Of(buffer);  // a multi-string's first entry is the one that names the device
}

// Windows has no folders to look in; the roots stay empty.
PortRoots SystemPortRoots() { return {}; }

std::vector<SystemPort> ListSystemPorts(const std::string& /*deviceRoot*/, const std::string& /*nameRoot*/,
                                        const std::string& /*commandLine*/) {
  const std::map<int, PortDetails> details = PortClassDetails();
  const std::vector<FtdiParameters> adapters = FtdiAdapters();
  const std::map<int, UsbNames> usbNames = UsbNamesByNumber();
  std::vector<SystemPort> found;
  for (const std::string& name : SerialCommNames()) {
    const int number = ComNumberOf(name);
    if (number == 0) continue;
    SystemPort port{.path = windows::ComPath(number), .identity = windows::ComPath(number), .description = {}, .usbId = {},
                    .number = number, .latencyMs = 0, .usbSerial = {}, .usbPath = {}};
    if (const auto d = details.find(number); d != details.end()) {
      port.description = d->second.description;
      port.usbId = d->second.usbId;
    } else if (const WineLink link = WineLinkOf(number); !link.device.empty()) {
      port.description = "mapped by Wine to " + link.device;
    }
    if (const auto latency = FindFtdiLatency(adapters, name)) port.latencyMs = static_cast<int>(latency->ms);
    if (const auto usb = usbNames.find(number); usb != usbNames.end()) {
      port.usbSerial = usb->second.serial;
      port.usbPath = usb->second.path;
    }
    found.push_back(std::move(port));
  }
  std::sort(found.begin(), found.end(), [](const SystemPort& a, const SystemPort& b) { return a.number < b.number; });
  return found;
}

std::string AdapterLatencyAdvice(const std::string& path) {
  const int number = ComNumberOf(path);
  if (number == 0) return {};
  const std::string name = "COM" + std::to_string(number);
  const std::optional<FtdiLatency> latency = FindFtdiLatency(FtdiAdapters(), name);
  return latency ? LatencyAdvice(name, *latency) : std::string();
}

std::string SameDeviceKey(const std::string& path) {
  if (const int number = ComNumberOf(path); number != 0) return windows::ComPath(number);
  return path;
}

std::string FixedPortPath(int number) { return number >= 1 && number <= 255 ? windows::ComPath(number) : std::string(); }

}  // namespace platform
