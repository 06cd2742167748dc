// The serial device on POSIX termios, with the places it looks and the kernel questions it asks made
// replaceable, so that tests can stand in for the devices and drivers found in the field.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/posix/adapter_latency.h"
#include "platform/posix/sysfs_port.h"
#include "platform/posix/system_terminals.h"
#include "platform/posix/uucp_lock.h"
#include "platform/serial_device.h"

namespace platform {

// Where the termios device looks, and three of its questions to the kernel.
struct TermiosOptions {
  std::string sysRoot = "/sys";
  std::string procRoot = "/proc";
  std::string lockDir = kDefaultLockDir;
  // How the open port answers the serial-information request; empty = ask the kernel.
  std::function<SerialInfoAnswer(int fd)> serialInfo;
  // Runs right after the line settings are applied and before they are read back, as a driver that
  // changes what it was given would act; empty = nothing.
  std::function<void(int fd)> afterApply;
  // How the driver's serial-information flags are read and set; empty = ask the kernel.
  SerialFlagsAccess serialFlags;
  // The device number the node at a path carries; empty = the node's own.
  std::function<DeviceNumber(const std::string& path)> deviceNumber;
};

// A serial device on POSIX termios whose reads wait on the given clock's deadlines.
std::unique_ptr<SerialDevice> MakeTermiosDevice(Clock& clock, TermiosOptions options = {});

}  // namespace platform
