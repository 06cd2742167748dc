// The cable doctor's reading of a Windows machine: the COM ports the port list finds (their drivers run),
// every device of the Ports class with the problem code the configuration manager gives it (a port whose
// driver did not start is in no other list), USB serial adapters left without a driver, and for each port
// whether another program has it open, learnt by opening it for a moment (nothing is sent); under Wine,
// the Unix device each COM name leads to.
#include <windows.h>

#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <map>

#include "platform/doctor_facts.h"
#include "platform/port_list.h"
#include "platform/win32/device_property.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_answers.h"

namespace platform::doctor {
namespace {

std::string PortNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  const HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return {};
  wchar_t name[64] = {};
  DWORD size = sizeof name - sizeof(wchar_t);
  DWORD type = 0;
  const bool read = ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) == ERROR_SUCCESS &&
                    type == REG_SZ;
  ::RegCloseKey(key);
  return read ? Utf8Of(name) : std::string();
}

// Every present device of a class (or of an enumerator), with its names, ids and problem code.
template <typename Each>
void ForEachDevice(const GUID* cls, const wchar_t* enumerator, DWORD flags, Each each) {
  const HDEVINFO set = ::SetupDiGetClassDevsW(cls, enumerator, nullptr, flags | DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device) != 0; ++i) {
    WindowsPort port;
    port.friendlyName = DeviceProperty(set, device, SPDRP_FRIENDLYNAME);
    if (port.friendlyName.empty()) port.friendlyName = DeviceProperty(set, device, SPDRP_DEVICEDESC);
    port.usbId = windows::UsbIdOfHardwareId(DeviceProperty(set, device, SPDRP_HARDWAREID));
    ULONG status = 0;
    ULONG problem = 0;
    if (::CM_Get_DevNode_Status(&status, &problem, device.DevInst, 0) == CR_SUCCESS && (status & DN_HAS_PROBLEM) != 0) {
      port.hasProblem = true;
      port.problemCode = problem;
    }
    each(set, device, port);
  }
  ::SetupDiDestroyDeviceInfoList(set);
}

// Whether another program has the port: Windows lets one program open a COM port at a time. An updater
// that has it keeps a named mutex for it (the serial device's claim), looked at first: where the open is
// not exclusive (Wine) only that tells.
std::uint32_t OpenAnswer(const std::string& name, bool& updaterHolds) {
  const HANDLE claim = ::OpenMutexW(SYNCHRONIZE, FALSE, WideOf("Global\\hlx520-serial-" + name).c_str());
  updaterHolds = claim != nullptr;
  if (claim != nullptr) {
    ::CloseHandle(claim);
    return ERROR_ACCESS_DENIED;
  }
  const HANDLE h = ::CreateFileW(WideOf(windows::ComPath(windows::ComNumberOf(name))).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
  ::CloseHandle(h);
  return 0;
}

bool SerialVendor(const std::string& usbId) {
  const std::string vendor = usbId.substr(0, 4);
  return vendor == "0403" || vendor == "1a86" || vendor == "10c4" || vendor == "067b";
}

}  // namespace

WindowsFacts ReadWindowsFacts(const std::string& only) {
  std::map<int, WindowsPort> byNumber;
  for (const SystemPort& p : ListSystemPorts({}, {})) {
    WindowsPort& port = byNumber[p.number];
    port.name = "COM" + std::to_string(p.number);
    const WineLink link = WineLinkOf(p.number);
    port.wineLink = link.link;
    port.wineDevice = link.device;
    // Under Wine the port list's description is where the link leads, which the doctor gives a line of its own.
    if (link.link.empty()) port.friendlyName = p.description;
    port.usbId = p.usbId;
    port.listed = true;
    port.latencyMs = p.latencyMs;
    if (p.latencyMs > 0) port.latencyAdvice = AdapterLatencyAdvice(p.path);
  }
  ForEachDevice(&GUID_DEVCLASS_PORTS, nullptr, 0, [&](HDEVINFO set, SP_DEVINFO_DATA& device, WindowsPort& found) {
    const int number = windows::ComNumberOf(PortNameOf(set, device));
    if (number == 0) return;
    WindowsPort& port = byNumber[number];
    port.name = "COM" + std::to_string(number);
    port.friendlyName = found.friendlyName;
    if (!found.usbId.empty()) port.usbId = found.usbId;
    port.hasProblem = found.hasProblem;
    port.problemCode = found.problemCode;
  });
  WindowsFacts facts;
  facts.portNamed = !only.empty();
  for (auto& [number, port] : byNumber) {
    if (facts.portNamed && windows::ComNumberOf(only) != number) continue;
    if (port.wineLink.empty()) {  // a port the configuration manager knows and the port list does not
      const WineLink link = WineLinkOf(number);
      port.wineLink = link.link;
      port.wineDevice = link.device;
    }
    // Opening a Bluetooth port starts a connection to the far device, which the doctor does not do.
    const bool bluetooth = port.friendlyName.find("Bluetooth") != std::string::npos;
    if (!port.hasProblem && !bluetooth) port.openError = OpenAnswer(port.name, port.updaterHolds);
    facts.ports.push_back(std::move(port));
  }
  if (facts.portNamed) return facts;
  // A USB serial adapter whose driver is missing or failed has no port at all; its USB device says why.
  // A Ports-class driver on the USB device itself (PL2303, CH340) is the COM port already named above.
  ForEachDevice(nullptr, L"USB", DIGCF_ALLCLASSES, [&](HDEVINFO, SP_DEVINFO_DATA& device, WindowsPort& found) {
    if (::IsEqualGUID(device.ClassGuid, GUID_DEVCLASS_PORTS)) return;
    if (found.hasProblem && SerialVendor(found.usbId)) facts.ports.push_back(std::move(found));
  });
  return facts;
}

}  // namespace platform::doctor
