// hlx520-flash ports: the ports the updater's port search finds, one line each:
// "<n>\t<device path>" and, for a USB adapter, "\t<vendor id>:<product id> <manufacturer and product>", the
// ids being what a udev rule matches the adapter by, and "\tusb:<serial> usb-path:<location>", the names
// --port knows it by whatever device name it has; then, for an adapter that has one (FTDI), "\tlatency timer
// <n> ms", the setting every program finds the adapter in (the updater lowers it only while it writes); and a
// port numbered above 20, which the window's list does not offer, ends with a tab and a note that says so.
// With --json the same as one object (docs/schema/ports.schema.json).
#include <algorithm>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "common/printable.h"
#include "cli/usage.h"
#include "cli/shop_names.h"
#include "shop/json_text.h"
#include "link/radio_com.h"
#include "platform/clock.h"
#include "platform/port_list.h"
#include "platform/port_map.h"

namespace cli {
namespace {

// The window's port list ends here; the system may number its ports higher.
constexpr int kWindowLastPort = 20;

struct ListedPort {
  int number = 0;
  const platform::PortInfo* info = nullptr;  // null for a number the search opened but the map does not list
};

// The names --port knows a USB adapter by, "usb:A10K7XQ2 usb-path:1-2"; empty for other ports.
std::string UsbNames(const platform::PortInfo& p) {
  std::string names = p.usbSerial.empty() ? "" : "usb:" + p.usbSerial;
  if (!p.usbPath.empty()) names += std::string(names.empty() ? "" : " ") + "usb-path:" + p.usbPath;
  return names;
}

// A device's name, strings and serial number are the device's own (or a pin's): shown escaped.
void PrintLine(const ListedPort& port) {
  std::cout << port.number;
  if (const platform::PortInfo* p = port.info) {
    std::cout << '\t' << common::Printable(p->path);
    std::string about = p->usbId;
    if (!p->description.empty()) about += (about.empty() ? "" : " ") + p->description;
    if (!about.empty()) std::cout << '\t' << common::Printable(about);
    if (const std::string names = UsbNames(*p); !names.empty()) std::cout << '\t' << common::Printable(names);
    if (p->latencyMs > 0) std::cout << "\tlatency timer " << p->latencyMs << " ms";
  }
  if (port.number > kWindowLastPort) std::cout << "\tnot in the window's list, which ends at " << kWindowLastPort;
  std::cout << '\n';
}

void PrintJson(const std::vector<ListedPort>& ports) {
  std::cout << "{\"ports\": [";
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const platform::PortInfo none;
    const platform::PortInfo& p = ports[i].info != nullptr ? *ports[i].info : none;
    std::cout << (i == 0 ? "\n" : ",\n") << "  {\"number\": " << ports[i].number
              << ", \"path\": " << JsonStringOrNull(p.path) << ", \"usb_id\": " << JsonStringOrNull(p.usbId)
              << ", \"description\": " << JsonStringOrNull(p.description) << ", \"usb_serial\": " << JsonStringOrNull(p.usbSerial)
              << ", \"usb_path\": " << JsonStringOrNull(p.usbPath)
              << ", \"latency_timer_ms\": " << (p.latencyMs > 0 ? std::to_string(p.latencyMs) : "null")
              << ", \"in_window\": " << (ports[i].number <= kWindowLastPort ? "true" : "false") << "}";
  }
  std::cout << (ports.empty() ? "]}\n" : "\n]}\n");
}

}  // namespace

void RegisterPorts(CLI::App& app, int& status) {
  CLI::App* cmd = app.add_subcommand("ports", "List the COM ports the updater can use (the window's list ends at 20)");
  auto json = std::make_shared<bool>(false);
  AddFlag(*cmd, words::kJsonOut, *json);
  SetExamples(*cmd, {{"hlx520-flash ports", "every usable port: its number, device, adapter and USB names"},
                     {"hlx520-flash ports --json", "the same as one JSON object for a script"},
                     {"HLX520_COM3=/dev/ttyUSB0 hlx520-flash ports", "the same with port 3 pinned to a device"}});
  cmd->callback([&status, json] {
    // The one look at the machine's ports. Each number is settled on the device it gives, so that the opens
    // below look no further; a number the system itself gives a fixed device (Windows's COMn) is opened even
    // where nothing lists it, as the window's search opens it.
    const std::vector<platform::PortInfo> map = platform::MachinePorts().List();
    std::vector<int> candidates;
    for (int n = 1; n <= kWindowLastPort; ++n) {
      const auto listed = std::find_if(map.begin(), map.end(), [n](const platform::PortInfo& p) { return p.number == n; });
      const std::string path = listed != map.end() ? listed->path : platform::FixedPortPath(n);
      if (path.empty()) continue;
      platform::SettlePort(n, path);
      candidates.push_back(n);
    }
    for (const platform::PortInfo& p : map) {
      if (p.number <= kWindowLastPort) continue;
      platform::SettlePort(p.number, p.path);
      candidates.push_back(p.number);
    }
    // Each port is opened and asked as the window's search asks it, without the pauses that pace the window.
    radio_link::CRadioCom& link = radio_link::TheLink();
    platform::Clock& clock = link.GetClock();
    platform::VirtualClock noPauses;
    link.UseClock(noPauses);
    std::vector<int> numbers;
    for (const int n : candidates) {
      link.SelectPort(n);
      if (link.SetOpen(1) && link.IsRs232()) numbers.push_back(n);
    }
    link.SetOpen(0);
    link.UseClock(clock);
    std::vector<ListedPort> listed;
    for (const int n : numbers) {
      ListedPort port{n};
      for (const platform::PortInfo& p : map) {
        if (p.number == n) port.info = &p;
      }
      listed.push_back(port);
    }
    if (*json) PrintJson(listed);
    if (listed.empty()) {
      std::cerr << "hlx520-flash: no usable serial port (COM 1 to 20); connect the cable, check the device's "
                   "permissions, or pin a path with HLX520_COM<n>=<path>\n";
      status = kExitNoPort;
      return;
    }
    if (!*json) {
      for (const ListedPort& port : listed) PrintLine(port);
    }
    status = kExitOk;
  });
}

}  // namespace cli
