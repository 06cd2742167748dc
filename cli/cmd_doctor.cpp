// hlx520-flash doctor: looks for what keeps a cable from working (driver, permissions, another program,
// ModemManager, brltty, an adapter without a port, the latency timer) and says what to do about each; one
// line per check. It only reads the system; with --radio it ends with identify's read-only look at the radio.
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "cli/doctor/examine.h"
#include "cli/session.h"

namespace cli {

void RegisterDoctor(CLI::App& app, int& status) {
  struct Options {
    std::string port;
    bool json = false;
    bool radio = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* cmd = app.add_subcommand("doctor", "Look for what keeps a cable or adapter from working, and say what to do");
  cmd->add_option("-p,--port", options->port, "Check this port only (COM number, device path or COM name)");
  cmd->add_flag("--json", options->json, "Print the checks as one JSON document");
  cmd->add_flag("--radio", options->radio, "Then read the radio on --port as identify does (changes nothing)");
  cmd->callback([options, &status] {
    if (options->radio && (options->port.empty() || options->json)) {
      std::fprintf(stderr, "hlx520-flash: doctor --radio needs --port and prints no JSON\n");
      status = kExitUsage;
      return;
    }
    const doctor::Examination seen = doctor::Examine(options->port);
    const std::string report = options->json ? doctor::JsonReport(seen.lines, seen.system, seen.root)
                                             : doctor::TextReport(seen.lines);
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    status = doctor::ExitStatusOf(seen.lines);
    if (!options->radio) return;
    RadioOptions radio;
    radio.port = options->port;
    const int identified = IdentifyRadio(radio, false);
    if (status == 0) status = identified;
  });
}

}  // namespace cli
