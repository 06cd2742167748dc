// hlx520-flash ports: the ports the updater's port search finds, one line each:
// "<n>\t<device path>" and, when the device tells, "\t<description>".
#include <iostream>

#include "cli/commands.h"
#include "link/port_search.h"
#include "link/radio_com.h"
#include "platform/port_map.h"

namespace cli {

void RegisterPorts(CLI::App& app, int& status) {
  CLI::App* cmd = app.add_subcommand("ports", "List the COM ports the updater can use (numbers 1 to 20)");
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
    const std::vector<platform::PortInfo> map = platform::PortMap().List(20);
    for (const int n : numbers) {
      std::cout << n;
      for (const platform::PortInfo& p : map) {
        if (p.number != n) continue;
        std::cout << '\t' << p.path;
        if (!p.description.empty()) std::cout << '\t' << p.description;
      }
      std::cout << '\n';
    }
    status = kExitOk;
  });
}

}  // namespace cli
