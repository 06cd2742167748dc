// The --port value of hlx520-flash, resolved once at the edge into the device the link opens, and the cause
// line of a port that cannot be opened.
#pragma once
#include <string>
#include <string_view>

#include "platform/serial_device.h"

namespace shop {

inline constexpr int kMaxPortNumber = 255;

// A --port value as a COM number from 1 to 255, 0 when it is not all digits or out of range: the one place
// that reads a number of a port.
int PortNumberOf(std::string_view text);

// A --port value resolved: the COM number the link is set to and the device it opens.
struct ChosenPort {
  std::string value;    // as given
  int number = 0;       // 0 when the value names no port (refusal says why)
  std::string path;     // the device the link opens; empty when nothing answers to the value now
  std::string refusal;  // a usage error: the value names no port at all, or names several
  // Two values with the same key name one device, whatever names they use.
  std::string Key() const;
};

// Resolves a --port value, looking at the machine's ports at most once: a number from 1 to 255 as the window
// lists it, the system's own name of a port (on Linux a device path, any text with a '/'; on Windows COM7
// or \\.\COM12), usb:SERIAL (the adapter's USB serial number) or usb-path:LOCATION (where it is plugged in,
// "1-2.3"). The number is settled on the path (platform::SettlePort), so that nothing below looks again;
// a name that nothing answers to now gets a number that leads nowhere, and its open fails as a missing
// port's does.
ChosenPort ChoosePort(const std::string& value);

// The --port value of the last ChoosePort, as given; the port's open checks a usb: or usb-path: name against it.
const std::string& LastChosenPort();

// The COM number of ChoosePort(port), 0 when it names no port.
int ResolvePort(const std::string& port);

// "the ports there are: 1 /dev/ttyUSB0, 2 /dev/ttyS0" as `ports` numbers them, or that there are none;
// without the port `missing` names, which was not found.
std::string PortsThereAre(const std::string& missing = "");

// Why the port at `path` could not be opened, as one line for the operator (without the program's name);
// empty when there is nothing to add to the box.
std::string OpenCauseText(const std::string& path, platform::SerialError error, const platform::FailureCause& cause);

// The cause of the link's last failed open, as OpenCauseText gives it; a port that is not there names the
// --port value that was given and the ports there are, and one that was refused after its open (a usb: name
// that now leads to another adapter) says so.
std::string LinkOpenCause();

// The cause line of a command that ended so: a port that did not open has its own, richer one (who holds
// it, which group may open it, which setting the adapter refused); otherwise `cause` as it is.
std::string CauseText(int result, bool succeeded, bool interrupted, const std::string& cause);

}  // namespace shop
