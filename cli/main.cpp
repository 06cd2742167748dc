// hlx520-flash: the updater driven from the command line.
#include <signal.h>

#include "cli/commands.h"
#include "resources/templates/templates.h"
#include "ui/message_box.h"

int main(int argc, char** argv) {
  ui::SetAppTitle(res::kAppTitle);
  // A reader that goes away (a pipe into head) must not end a Write half-way: output that cannot be
  // written is dropped and the exit status still tells how the Write ended.
  ::signal(SIGPIPE, SIG_IGN);
  CLI::App app{"HLX-520 firmware updater, command-line front end", "hlx520-flash"};
  app.require_subcommand(1);
  int status = cli::kExitOk;
  cli::RegisterInfo(app, status);
  cli::RegisterPorts(app, status);
  cli::RegisterWrite(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? cli::kExitOk : cli::kExitUsage;
  }
  return status;
}
