// hlx520-flash doctor: looks for what keeps a cable from working (driver, permissions, another program,
// ModemManager, brltty, an adapter without a port, the latency timer) and says what to do about each; one
// line per check. It only reads the system; with --radio it ends with identify's read-only look at the radio.
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "common/printable.h"
#include "cli/shop_names.h"
#include "shop/doctor/examine.h"
#include "cli/session.h"
#include "cli/usage.h"

namespace cli {
namespace {

// Only the doctor reads another machine's copy, so its option lives here.
constexpr OptionWords kSysroot{"--sysroot", "DIR",
                               "Read a copy of another Linux machine's files under this folder (as "
                               "$HLX520_SYSROOT does; as root only this option is taken)",
                               "a folder that exists"};

}  // namespace

void RegisterDoctor(CLI::App& app, int& status) {
  struct Options {
    std::string port;
    std::string sysroot;
    bool json = false;
    bool radio = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* cmd = app.add_subcommand("doctor", "Look for what keeps a cable or adapter from working, and say what to do");
  // Without --port every serial port the system has is checked.
  AddOption(*cmd, words::kPort, options->port);
  AddFlag(*cmd, words::kJsonOut, options->json);
  AddFlag(*cmd, words::kRadio, options->radio);
  AddOption(*cmd, kSysroot, options->sysroot)->check(CLI::Validator(CLI::ExistingDirectory).description(""));
  SetExamples(*cmd, {{"hlx520-flash doctor", "check every serial port and the USB adapters that gave none"},
                     {"hlx520-flash doctor -p 1 --radio", "check port 1, then read the radio on it"},
                     {"hlx520-flash doctor --json", "the same checks as one JSON document for a script"}});
  cmd->callback([options, &status] {
    if (options->radio && (options->port.empty() || options->json)) {
      std::fprintf(stderr, "hlx520-flash: doctor --radio needs --port and prints no JSON\n");
      status = kExitUsage;
      return;
    }
    if (options->radio && !options->sysroot.empty()) {
      std::fprintf(stderr, "hlx520-flash: doctor --radio reads a radio on this machine and takes no --sysroot\n");
      status = kExitUsage;
      return;
    }
    const doctor::Examination seen = doctor::Examine(options->port, options->sysroot);
    if (!seen.note.empty()) std::fprintf(stderr, "hlx520-flash: %s\n", common::Printable(seen.note).c_str());
    const std::string report = options->json ? doctor::JsonReport(seen.lines, seen.system, seen.root)
                                             : doctor::TextReport(seen.lines);
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    status = doctor::ExitStatusOf(seen.lines);
    if (!options->radio) return;
    IdentifyOptions identify;
    identify.radio.port = options->port;
    const int identified = IdentifyRadio(identify);
    if (status == 0) status = identified;
  });
}

}  // namespace cli
