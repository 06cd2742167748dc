// hlx520-flash write: runs the updater's main dialog on the terminal as an operator would: start-up and
// port search, the port chosen, "&Write" pressed, the question answered, the dialog ended. Every box goes
// to standard error as "<caption>: <text>", followed by one line with the cause of a failure; the exit
// status tells scripts how the Write ended. Keep all three exact: scripts rely on them.
#include <memory>

#include "app/main_dialog.h"
#include "cli/commands.h"
#include "cli/session.h"

namespace cli {
namespace {

struct WriteOptions {
  RadioOptions radio;
  bool yes = false;
};

int RunWrite(const WriteOptions& options) {
  return RunOnRadio(options.radio, "write", [&](CZR7081_UpdaterDlg& dlg, ui::ConsoleBackend& console) {
    if (options.yes) console.AnswerConfirmations(ui::IDOK);
    const update::WriteOutcome outcome = dlg.Write();
    return RadioEnd{outcome.result, outcome.succeeded, outcome.interrupted, outcome.cause};
  });
}

}  // namespace

void RegisterWrite(CLI::App& app, int& status) {
  auto options = std::make_shared<WriteOptions>();
  CLI::App* cmd = app.add_subcommand("write", "Write the firmware into the radio as the updater's \"&Write\" does");
  AddRadioOptions(*cmd, options->radio, "The designer's own firmware file (S-record or Intel HEX)");
  cmd->add_flag("--yes", options->yes, "Answer the version question with OK instead of asking");
  cmd->callback([options, &status] { status = RunWrite(*options); });
}

}  // namespace cli
