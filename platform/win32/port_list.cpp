// The port list on Windows: the ports the system names COM1 to COM20, each by its device name.
#include <windows.h>

#include "platform/port_list.h"

namespace platform {

PortRoots SystemPortRoots() { return {}; }

std::vector<SystemPort> ListSystemPorts(const std::string&, const std::string&) {
  std::vector<SystemPort> ports;
  wchar_t target[512];
  for (int n = 1; n <= 20; ++n) {
    const std::wstring name = L"COM" + std::to_wstring(n);
    if (QueryDosDeviceW(name.c_str(), target, 512) == 0) continue;
    const std::string path = "\\\\.\\COM" + std::to_string(n);
    ports.push_back({path, path, "", ""});
  }
  return ports;
}

}  // namespace platform
