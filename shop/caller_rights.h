// Whose rights hlx520-flash uses, and the serial device as it opens it. A technician runs it with sudo when a
// permission on the port is missing: then only the port and its lock file are opened as root, and everything
// else (the trace, the service log and its folder, the batch report) with the rights of the user who ran
// sudo, so that a name they give can only reach files they could write themselves. A root run without sudo
// is root throughout.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/serial_device.h"

namespace shop {

// Under sudo (root, with SUDO_UID and SUDO_GID naming another user), takes that user's rights for the rest
// of the process: their groups, group and user as the effective ones, keeping root only as the real user so
// that the port can be opened as root later; HOME becomes their home, so that the default service log is
// their own. Nothing changes for any other run. The reason when the rights could not be taken (the program
// must not go on as root then); empty otherwise.
std::string TakeCallerRights();

// Whether TakeCallerRights took a sudo caller's rights in this process.
bool RunsWithCallerRights();

struct PortGuardOptions {
  std::string sysRoot = "/sys";  // where the opened device's facts are looked up
  // Called with the path just before the device opens it; tests put a delay or a swapped node here.
  std::function<void(const std::string& path)> beforeOpen;
};

// device as hlx520-flash opens ports: with root's rights for the open and the close (the lock file is taken
// and given back there) when the process runs with a sudo caller's; and a port chosen by usb: or usb-path:
// checked once it is open, before anything is sent, to be still the adapter that name found: a device that
// is another refuses the open, with the cause in OpenGuardRefusal().
std::unique_ptr<platform::SerialDevice> GuardedPort(std::unique_ptr<platform::SerialDevice> device,
                                                    PortGuardOptions options = {});

// Why the last open was refused by the guard, as a cause line; empty when it was not.
std::string OpenGuardRefusal();

}  // namespace shop
