// A SetupAPI device's registry property as text, and where a COM name leads under Wine, for the port list
// and the doctor alike.
#pragma once
#include <windows.h>

#include <setupapi.h>

#include <string>

namespace platform {

// The property's text in UTF-8 (a multi-string's first entry); empty when the device has none.
std::string DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property);

// Where COM<number> leads under Wine: the link in the prefix's dosdevices folder, and the Unix device at its
// end (empty when the link leads to none). Both are empty on Windows, whose COM names are its own devices.
struct WineLink {
  std::string link;
  std::string device;
};
WineLink WineLinkOf(int number);

}  // namespace platform
