// A SetupAPI device's registry property as text, for the port list and the doctor alike.
#pragma once
#include <windows.h>

#include <setupapi.h>

#include <string>

namespace platform {

// The property's text in UTF-8 (a multi-string's first entry); empty when the device has none.
std::string DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property);

}  // namespace platform
