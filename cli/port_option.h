// The --port value of hlx520-flash and the cause line of a port that cannot be opened.
#pragma once
#include <string>

namespace cli {

inline constexpr int kMaxPortNumber = 255;

// The COM number for --port: a number as the window lists it, or a device path pinned to its own number
// (or to the first free one, so that the port search can find it); 0 when the value names no port.
int ResolvePort(const std::string& port);

// Prints the operating system's cause of the link's last failed open, on one line of standard error.
void ReportOpenCause();

}  // namespace cli
