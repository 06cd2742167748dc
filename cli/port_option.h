// The --port value of hlx520-flash and the cause line of a port that cannot be opened.
#pragma once
#include <string>

#include "platform/serial_device.h"

namespace cli {

inline constexpr int kMaxPortNumber = 255;

// The COM number for --port: a number from 1 to 255 as the window lists it, or the system's own name of a
// port (on Linux a device path, any text with a '/', which keeps the number its device has or is pinned to
// one that nothing has had; on Windows COM7 or \\.\COM12). 0 for anything else (1000, -3, COM3x, an
// empty text).
int ResolvePort(const std::string& port);

// Why the port at `path` could not be opened, as one line for the operator (without the program's name);
// empty when there is nothing to add to the box.
std::string OpenCauseText(const std::string& path, platform::SerialError error, const platform::FailureCause& cause);

// The cause of the link's last failed open, as OpenCauseText gives it.
std::string LinkOpenCause();

// Prints the cause of the link's last failed open, on one line of standard error.
bool ReportOpenCause();

}  // namespace cli
