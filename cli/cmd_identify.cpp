// hlx520-flash identify: reads what a radio says about itself without changing it: synchronises, reads the
// identification, the boot identity and the version, then lets the loader go as a Cancel does (0x45) and
// closes the port. Nothing is erased or written. Prints one "name: value" line per fact on standard output;
// a failure prints the updater's message and a cause line and exits with the status a write would.
#include <cstdio>
#include <memory>

#include "app/main_dialog.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "link/radio_com.h"

namespace cli {
namespace {

void PrintRadio(const update::IdentifyOutcome& outcome) {
  const update::RadioInfo& radio = outcome.radio;
  std::printf("model: %s\n", radio.model.c_str());
  std::printf("serial: %s\n", radio.serial.c_str());
  std::printf("boot-id: %s\n", radio.bootId.empty() ? "(no answer)" : radio.bootId.c_str());
  std::printf("version: %s\n", radio.version == "No Data" ? "(none)" : radio.version.c_str());
  std::printf("speed: %u\n", static_cast<unsigned>(radio.baud));
  if (outcome.imageAccepts) {
    std::printf("image: accepts\n");
  } else {
    std::printf("image: refuses (%s)\n", outcome.imageRefusal.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int IdentifyRadio(const RadioOptions& options, bool quickWake) {
  return RunOnRadio(options, "identify", [quickWake](CZR7081_UpdaterDlg& dlg, ui::ConsoleBackend&) {
    if (quickWake) radio_link::TheLink().SetSynAttempts(1);
    const update::IdentifyOutcome outcome = dlg.Identify();
    if (outcome.succeeded) PrintRadio(outcome);
    return RadioEnd{outcome.result, outcome.succeeded, outcome.interrupted, outcome.cause};
  });
}

void RegisterIdentify(CLI::App& app, int& status) {
  auto options = std::make_shared<RadioOptions>();
  auto quick = std::make_shared<bool>(false);
  CLI::App* cmd = app.add_subcommand("identify",
                                     "Read the radio's model, serial, boot identity and version; "
                                     "change nothing");
  AddRadioOptions(*cmd, *options, "Judge the radio against this firmware file instead of the embedded image");
  // A station's look for a radio on its slot: one wake-up read per speed, so an empty slot is passed quickly.
  cmd->add_flag("--quick-wake", *quick)->group("");
  cmd->callback([options, quick, &status] { status = IdentifyRadio(*options, *quick); });
}

}  // namespace cli
