// What the doctor prints: its lines as text or as one JSON document, the chip names they use, and its status.
#include <algorithm>
#include <map>

#include "common/printable.h"
#include "shop/doctor/checks.h"
#include "shop/json_text.h"

namespace shop::doctor {

// The vendor id decides before the driver name, and an empty string means neither is known. An id
// counts only at nine characters, as in "0403:6001", so a bare "0403" falls through to the driver.
// Both lookups are case-sensitive: "1a86" is found, "1A86" is not.
std::string ChipName(const std::string& usbId, const std::string& driver) {
  static const std::map<std::string, std::string> kByVendor = {
      {"0403", "FTDI"}, {"1a86", "CH340/CH341"}, {"10c4", "CP210x"}, {"067b", "PL2303"}};
  static const std::map<std::string, std::string> kByDriver = {
      {"ftdi_sio", "FTDI"},  {"ch341", "CH340/CH341"},    {"cp210x", "CP210x"},         {"pl2303", "PL2303"},
      {"cdc_acm", "CDC-ACM"}, {"serial8250", "16550 UART"}, {"serial", "16550 UART"}, {"port", "16550 UART"}};
  if (const auto v = kByVendor.find(usbId.substr(0, 4)); usbId.size() == 9 && v != kByVendor.end()) return v->second;
  if (const auto d = kByDriver.find(driver); d != kByDriver.end()) return d->second;
  return {};
}

// Warnings leave the status at 0, and so does an empty list.
int ExitStatusOf(const std::vector<Line>& lines) {
  const bool failed = std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.status == Status::kFail; });
  return failed ? kExitDoctorFailed : 0;
}

const char* StatusWord(Status status) {
  switch (status) {
    case Status::kOk: return "ok";
    case Status::kWarn: return "warn";
    default: return "fail";
  }
}

std::string TextReport(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& l : lines) {
    std::string word = StatusWord(l.status);
    // Pads to one more than the longest word, so "ok" and "fail" both fill five columns and the
    // port names line up.
    word.resize(5, ' ');
    // Names, strings and links come from the devices, from other users' programs and from files; none may
    // drive the terminal.
    text += common::Printable(word + l.port + " " + l.check + ": " + l.text + (l.fix.empty() ? "" : "; fix: " + l.fix)) + "\n";
  }
  return text;
}

std::string JsonReport(const std::vector<Line>& lines, const std::string& system, const std::string& root) {
  std::map<Status, int> counts;
  std::string checks;
  for (const Line& l : lines) {
    ++counts[l.status];
    // The text gathered so far decides the separator: the first object gets none, each later one a
    // comma and a line break. The fix key is left out when there is no fix.
    checks += std::string(checks.empty() ? "" : ",\n") + "    {\"port\": " + JsonString(l.port) +
              ", \"check\": " + JsonString(l.check) + ", \"status\": \"" + StatusWord(l.status) +
              "\", \"text\": " + JsonString(l.text) + (l.fix.empty() ? "" : ", \"fix\": " + JsonString(l.fix)) + "}";
  }
  // Indexing counts creates a 0 for a status no line had, so the three numbers are always printed.
  // With no lines the array closes right after its opening line, which is still valid JSON.
  return "{\n  \"system\": " + JsonString(system) + ",\n  \"root\": " + JsonString(root) + ",\n  \"ok\": " +
         std::to_string(counts[Status::kOk]) + ",\n  \"warn\": " + std::to_string(counts[Status::kWarn]) +
         ",\n  \"fail\": " + std::to_string(counts[Status::kFail]) + ",\n  \"exit_status\": " +
         std::to_string(ExitStatusOf(lines)) + ",\n  \"checks\": [\n" + checks + (checks.empty() ? "" : "\n") + "  ]\n}\n";
}

}  // namespace shop::doctor
