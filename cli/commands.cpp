#include "cli/commands.h"

#include "cli/usage.h"

namespace cli {

void RegisterCommands(CLI::App& app, int& status) {
  app.get_formatter()->column_width(34);  // room for "-p,--port PORT ... REQUIRED" beside its help
  RegisterDoctor(app, status);
  RegisterIdentify(app, status);
  RegisterInfo(app, status);
  RegisterLog(app, status);
  RegisterPorts(app, status);
  RegisterStation(app, status);
  RegisterWrite(app, status);
  // After the subcommands, which would otherwise take the program's examples as their own.
  SetExamples(app, {{"hlx520-flash ports", "list the serial ports and their numbers"},
                    {"hlx520-flash write -p 1 -y", "write the embedded firmware into the radio on port 1"},
                    {"hlx520-flash write --help", "what write takes, with examples"}});
}

}  // namespace cli
