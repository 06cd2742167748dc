// The cable doctor's checks: each judges what the system reader found (platform/doctor_facts.h) and gives
// one line, ok, warn or fail, in a fixed order per port; a line that is not ok says the one thing to do.
#pragma once
#include <string>
#include <vector>

#include "platform/doctor_facts.h"

namespace shop::doctor {

enum class Status { kOk, kWarn, kFail };

struct Line {
  std::string port;   // the port the line is about; "usb 1-2" for an adapter without one, "-" for the machine
  std::string check;  // device, permission, holders, ModemManager, brltty, by-id, latency, number, adapter
  Status status = Status::kOk;
  std::string text;  // what was found
  std::string fix;   // the one thing to do, empty on an ok line
};

// The chip an adapter carries, by its USB ids or its driver: "FTDI", "CH340/CH341", "CP210x", "PL2303",
// "CDC-ACM", "16550 UART", or empty when none of them.
std::string ChipName(const std::string& usbId, const std::string& driver);

std::vector<Line> CheckLinux(const platform::doctor::LinuxFacts& facts);
std::vector<Line> CheckWindows(const platform::doctor::WindowsFacts& facts);

// The status hlx520-flash doctor exits with: 0, or 20 when a line failed.
inline constexpr int kExitDoctorFailed = 20;
int ExitStatusOf(const std::vector<Line>& lines);

const char* StatusWord(Status status);

// One line of text per check: "<status> <port> <check>: <text>[; fix: <fix>]".
std::string TextReport(const std::vector<Line>& lines);
// The same as one JSON document (docs/schema/doctor.schema.json).
std::string JsonReport(const std::vector<Line>& lines, const std::string& system, const std::string& root);

}  // namespace shop::doctor
