// hlx520-flash station: writes each radio as it is connected to one of the slots, until Ctrl-C
// (cli/batch/station.h).
#include <memory>

#include "cli/batch/station.h"
#include "cli/commands.h"
#include "cli/session.h"

namespace cli {

// The callback runs during parsing, after this function has returned, so the option structs live
// in shared pointers that the lambda copies. status is held by reference and must outlive the app.
void RegisterStation(CLI::App& app, int& status) {
  auto radio = std::make_shared<RadioOptions>();
  auto options = std::make_shared<batch::StationOptions>();
  auto seconds = std::make_shared<double>(3.0);
  CLI::App* cmd = app.add_subcommand("station", "Write each radio as it is connected to a slot, until Ctrl-C");
  // Each --port takes exactly one value; several slots need the option repeated.
  cmd->add_option("--port", options->batch.ports, "A slot: COM number or device path; repeat it for every slot")
      ->required()
      ->allow_extra_args(false);
  AddRadioOptions(*cmd, *radio, "The designer's own firmware file (S-record or Intel HEX)", false);
  cmd->add_flag("--yes", options->batch.yes, "Write every radio without the version question (required)");
  cmd->add_flag("--full", options->batch.full,
                "Rewrite the low area too (the full update), whatever the radio's boot identity says");
  cmd->add_option("--retry", options->batch.retries,
                  "Write a radio again up to N more times after no sync, a bad answer or a failed step")
      ->check(CLI::NonNegativeNumber);
  cmd->add_option("--interval", *seconds, "Seconds between two looks for a radio on an empty slot")
      ->check(CLI::Range(0.1, 600.0))
      ->capture_default_str();
  log::AddLogOptions(*cmd, options->batch.log);
  cmd->callback([radio, options, seconds, &status] {
    batch::BatchOptions& b = options->batch;
    // The radio options are bound to their own struct, so they are copied into the batch here,
    // once parsing has filled them in; copying at registration would take only the defaults.
    b.file = radio->file;
    b.useOwnFile = radio->useOwnFile;
    b.plain = radio->plain;
    b.stopBits = radio->stopBits;
    b.quiet = radio->session.quiet;
    b.traceDir = radio->session.trace;
    // The cast drops any fraction of a millisecond: 2.5 seconds becomes 2500 ms. The lower bound
    // of 0.1 keeps the interval from reaching zero.
    options->interval = std::chrono::milliseconds(static_cast<long long>(*seconds * 1000));
    status = batch::RunStation(*options);
  });
}

}  // namespace cli
