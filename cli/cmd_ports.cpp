// hlx520-flash ports: the ports the updater's port search finds, one line each:
// "<n>\t<device path>" and, for a USB adapter, "\t<vendor id>:<product id> <manufacturer and product>", the
// ids being what a udev rule matches the adapter by; then, for an adapter that has one (FTDI), "\tlatency timer
// <n> ms", the setting every program finds the adapter in (the updater lowers it only while it writes).
#include <iostream>

#include "cli/commands.h"
#include "cli/usage.h"
#include "link/port_search.h"
#include "link/radio_com.h"
#include "platform/port_map.h"

namespace cli {

void RegisterPorts(CLI::App& app, int& status) {
  CLI::App* cmd = app.add_subcommand("ports", "List the COM ports the updater can use (numbers 1 to 20)");
  SetExamples(*cmd, {{"hlx520-flash ports", "every usable port: its number, device and adapter"},
                     {"HLX520_COM3=/dev/ttyUSB0 hlx520-flash ports", "the same with port 3 pinned to a device"}});
  cmd->callback([&status] {
    radio_link::CRadioCom& link = radio_link::TheLink();
    const std::vector<int> numbers = radio_link::SearchPorts(link, 1, 20);
    link.SetOpen(0);
    if (numbers.empty()) {
      std::cerr << "hlx520-flash: no usable serial port (COM 1 to 20); connect the cable, check the device's "
                   "permissions, or pin a path with HLX520_COM<n>=<path>\n";
      status = kExitNoPort;
      return;
    }
    const std::vector<platform::PortInfo> map = platform::MachinePorts().List(20);
    for (const int n : numbers) {
      std::cout << n;
      for (const platform::PortInfo& p : map) {
        if (p.number != n) continue;
        std::cout << '\t' << p.path;
        std::string about = p.usbId;
        if (!p.description.empty()) about += (about.empty() ? "" : " ") + p.description;
        if (!about.empty()) std::cout << '\t' << about;
        if (p.latencyMs > 0) std::cout << "\tlatency timer " << p.latencyMs << " ms";
      }
      std::cout << '\n';
    }
    status = kExitOk;
  });
}

}  // namespace cli
