// hlx520-flash: the updater driven from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/version_text.h"
#include "cli/shop_names.h"
#include "shop/batch/children.h"
#include "cli/commands.h"
#include "shop/signal_hook.h"
#include "cli/standard_fds.h"
#include "cli/usage.h"
#include "link/radio_com.h"
#include "platform/clock.h"
#include "shop/caller_rights.h"
#include "resources/templates/templates.h"
#include "ui/message_box.h"

namespace {

// An unknown subcommand names itself and the ones there are, instead of a parser's generic complaint.
bool UnknownSubcommand(const CLI::App& app, int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return false;
  const std::string name = argv[1];
  std::string known;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_name() == name) return false;
    known += (known.empty() ? "" : ", ") + sub->get_name();
  }
  std::fprintf(stderr, "hlx520-flash: unknown subcommand '%s'; the subcommands are %s (--help tells more)\n",
               name.c_str(), known.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard descriptor would be taken by the first file opened (the stop signals' pipe, a port)
  // and read or written as if it were the terminal.
  cli::OpenClosedStandardFds();
  // Under sudo only the port is opened as root; every file the caller names is theirs to reach or not.
  if (const std::string refused = shop::TakeCallerRights(); !refused.empty()) {
    std::fprintf(stderr, "hlx520-flash: %s\n", refused.c_str());
    return cli::kExitUsage;
  }
  radio_link::TheLink().UseDevice(shop::GuardedPort(platform::MakeSystemDevice(platform::RealClock())));
  cli::batch::NoteProgramPath(argc > 0 ? argv[0] : nullptr);
  ui::SetAppTitle(res::kAppTitle);
  // A reader that goes away (a pipe into head) must not end a Write half-way: output that cannot be
  // written is dropped and the exit status still tells how the Write ended.
  cli::IgnoreBrokenPipe();
  // The same for a file-size limit reached by a trace, the log, a report or standard error: that write fails,
  // and the Write ends as it would have, its lock removed and no temporary file left.
  cli::IgnoreFileSizeSignal();
  CLI::App app{"HLX-520 firmware updater, command-line front end", "hlx520-flash"};
  app.require_subcommand(1);
  app.set_version_flag("--version", [] { return ProgramVersionText("hlx520-flash"); });
  int status = cli::kExitOk;
  cli::RegisterCommands(app, status);
  if (UnknownSubcommand(app, argc, argv)) return cli::kExitUsage;
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e) == 0 ? cli::kExitOk : cli::kExitUsage;  // --help, --version
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "%s\n", cli::UsageSentence(app, e, std::vector<std::string>(argv + 1, argv + argc)).c_str());
    return cli::kExitUsage;
  }
  return status;
}
