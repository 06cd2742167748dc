// The doctor's Windows checks on injected answers of the registry, SetupAPI, the configuration manager and
// CreateFileW, as a table: a healthy port is all ok; each broken one gives its line, its fix and its status.
// Portable, so it runs on Linux and under Wine alike.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "shop/doctor/checks.h"
#include "platform/ftdi_latency.h"

namespace {

using shop::doctor::Line;
using shop::doctor::Status;
using platform::doctor::WindowsFacts;
using platform::doctor::WindowsPort;

// An FTDI adapter on COM5 whose driver runs, nobody else has it and its timer is 1 ms.
WindowsPort Healthy() {
  WindowsPort p;
  p.name = "COM5";
  p.friendlyName = "USB Serial Port";
  p.usbId = "0403:6001";
  p.listed = true;
  p.openError = 0;
  p.latencyMs = 1;
  return p;
}

// A device the configuration manager reports a problem code for; no COM name for an adapter without a port.
WindowsPort WithProblem(const std::string& name, const std::string& friendlyName, const std::string& usbId,
                        std::uint32_t code) {
  WindowsPort p;
  p.name = name;
  p.friendlyName = friendlyName;
  p.usbId = usbId;
  p.hasProblem = true;
  p.problemCode = code;
  return p;
}

// A COM port under Wine: COM5 is the prefix's link to `device` ("" when it leads to none).
WindowsPort WineMapped(const std::string& device) {
  WindowsPort p;
  p.name = "COM5";
  p.listed = true;
  p.openError = 0;
  p.wineLink = "/home/ana/.wine/dosdevices/com5";
  p.wineDevice = device;
  return p;
}

struct Case {
  const char* name;
  std::function<void(WindowsFacts&)> change;
  int status;
  const char* port;
  const char* check;  // the one line that is not ok; empty for none
  Status lineStatus;
  const char* text;
  const char* fix;
};

const Case kCases[] = {
    {"healthy", [](WindowsFacts&) {}, 0, "", "", Status::kOk, "", ""},
    {"phased-out PL2303, code 10",
     [](WindowsFacts& f) {
       f.ports[0] = WithProblem("COM3", "Prolific USB-to-Serial Comm Port (COM3)", "067b:2303", 10);
     },
     20, "COM3", "device", Status::kFail, "PL2303 067b:2303: problem code 10, \"This device cannot start\" (an older PL2303",
     "replace the cable with one of a current chip"},
    {"a driver not installed, code 28, on an adapter with no port",
     [](WindowsFacts& f) {
       f.ports.push_back(WithProblem("", "USB-Serial Controller", "1a86:7523", 28));
     },
     20, "usb 1a86:7523", "adapter", Status::kFail, "problem code 28, \"The drivers for this device are not installed\"",
     "install the adapter maker's driver"},
    {"COM34, above the window's 20",
     [](WindowsFacts& f) { f.ports[0].name = "COM34"; },
     20, "COM34", "number", Status::kFail, "above COM20, the last the window lists; hlx520-flash.exe --port COM34 works as it is",
     "Device Manager (devmgmt.msc), Ports (COM & LPT), the port's Properties, Port Settings, Advanced..., COM Port Number"},
    {"held by another program",
     [](WindowsFacts& f) { f.ports[0].openError = 5; },
     20, "COM5", "holders", Status::kFail, "in use by another program", "close the other program"},
    {"held by another updater",
     [](WindowsFacts& f) {
       f.ports[0].openError = 5;
       f.ports[0].updaterHolds = true;
     },
     20, "COM5", "holders", Status::kFail, "in use by another updater", "close the other program"},
    {"FTDI latency timer at 16 ms",
     [](WindowsFacts& f) {
       f.ports[0].latencyMs = 16;
       f.ports[0].latencyAdvice = platform::LatencyAdvice(
           "COM5", {"SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS\\VID_0403+PID_6001+A10KXYZA\\0000\\Device Parameters", 16});
     },
     0, "COM5", "latency", Status::kWarn, "latency timer 16 ms: every answer can wait that long",
     "Latency Timer) or as LatencyTimer under HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS\\VID_0403+PID_6001+A10KXYZA"},
    {"no COM port at all", [](WindowsFacts& f) { f.ports.clear(); }, 20, "-", "ports", Status::kFail, "no COM port found",
     "Device Manager"},
    // Under Wine a COM name whose link leads nowhere still opens; the holders line would say ok.
    {"under Wine, a link to a pseudo-terminal that has gone",
     [](WindowsFacts& f) { f.ports[0] = WineMapped(""); },
     20, "COM5", "wine", Status::kFail, "Wine's link /home/ana/.wine/dosdevices/com5 leads to no device",
     "ln -sfn /dev/pts/N /home/ana/.wine/dosdevices/com5"},
};

TEST(DoctorWindows, EachBrokenPortGivesItsLineAndFix) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WindowsFacts facts;
    facts.ports = {Healthy()};
    c.change(facts);
    const std::vector<Line> lines = shop::doctor::CheckWindows(facts);
    EXPECT_EQ(shop::doctor::ExitStatusOf(lines), c.status);
    int notOk = 0;
    for (const Line& l : lines) {
      if (l.status == Status::kOk) {
        EXPECT_TRUE(l.fix.empty()) << l.text;
        continue;
      }
      ++notOk;
      EXPECT_EQ(l.port, c.port);
      EXPECT_EQ(l.check, c.check);
      EXPECT_EQ(l.status, c.lineStatus);
      EXPECT_NE(l.text.find(c.text), std::string::npos) << l.text;
      EXPECT_NE(l.fix.find(c.fix), std::string::npos) << l.fix;
    }
    EXPECT_EQ(notOk, std::string(c.check).empty() ? 0 : 1) << shop::doctor::TextReport(lines);
  }
}

TEST(DoctorWindows, AHealthyPortNamesItsChipAndTimer) {
  WindowsFacts facts;
  facts.ports = {Healthy()};
  EXPECT_EQ(shop::doctor::TextReport(shop::doctor::CheckWindows(facts)),
            "ok   COM5 device: USB Serial Port, FTDI 0403:6001\n"
            "ok   COM5 number: the window lists it\n"
            "ok   COM5 holders: no other program has it open\n"
            "ok   COM5 latency: latency timer 1 ms\n");
}

// Under Wine the line names the Unix device and what it is; Windows's own ports have no such line.
TEST(DoctorWindows, UnderWineAPortNamesTheDeviceItLeadsTo) {
  // The device, and what the line calls it.
  const std::pair<std::string, std::string> kDevices[] = {
      {"/dev/pts/3", " (a pseudo-terminal, as the simulated radio gives)"}, {"/dev/ttyUSB0", " (a USB serial adapter)"},
      {"/dev/ttyACM1", " (a USB serial adapter)"}, {"/dev/ttyS0", " (a serial port of the machine)"},
      {"/home/ana/radio-link", ""}};
  for (const auto& [device, kind] : kDevices) {
    SCOPED_TRACE(device);
    WindowsFacts facts;
    facts.ports = {WineMapped(device)};
    EXPECT_EQ(shop::doctor::TextReport(shop::doctor::CheckWindows(facts)),
              "ok   COM5 device: COM5\n"
              "ok   COM5 wine: leads to " + device + kind +
                  " through Wine's link /home/ana/.wine/dosdevices/com5\n"
              "ok   COM5 number: the window lists it\n"
              "ok   COM5 holders: no other program has it open\n");
  }
}

}  // namespace
