// hlx520-flash station: writes each radio as it is connected to one of the slots, until Ctrl-C
// (cli/batch/station.h).
#include <memory>

#include "cli/batch/station.h"
#include "cli/commands.h"
#include "cli/log/log_options.h"
#include "cli/session.h"
#include "cli/usage.h"

namespace cli {

void RegisterStation(CLI::App& app, int& status) {
  auto radio = std::make_shared<RadioOptions>();
  auto options = std::make_shared<batch::StationOptions>();
  auto seconds = std::make_shared<double>(3.0);
  CLI::App* cmd = app.add_subcommand("station", "Write each radio as it is connected to a slot, until Ctrl-C");
  AddOption(*cmd, words::kPorts, options->batch.ports)->required()->allow_extra_args(false);
  AddRadioOptions(*cmd, *radio, false, words::kTraceDir);
  AddFlag(*cmd, words::kYes, options->batch.yes);
  AddFlag(*cmd, words::kFull, options->batch.full);
  AddOption(*cmd, words::kRetry, options->batch.retries)->check(InRange(0, words::kMaxRetries));
  AddOption(*cmd, words::kInterval, *seconds)->check(InRange(0.1, 600.0));
  log::AddLogOptions(*cmd, options->batch.log);
  AddOption(*cmd, words::kWorkOrder, options->workOrder);
  SetExamples(*cmd, {{"hlx520-flash station -y -p 1 -p 2", "write every radio connected to ports 1 and 2, until Ctrl-C"},
                     {"hlx520-flash station -y -r 1 -p 3 -p 4", "each radio tried once more after a failed write"},
                     {"hlx520-flash station -y -p 1 --log /srv/shop/hlx520/", "keep the service log in a shared folder"}});
  cmd->callback([radio, options, seconds, &status] {
    batch::BatchOptions& b = options->batch;
    b.file = radio->file;
    b.useOwnFile = radio->useOwnFile;
    b.plain = radio->plain;
    b.stopBits = radio->stopBits;
    b.quiet = radio->session.quiet;
    b.traceDir = radio->session.trace;
    options->interval = std::chrono::milliseconds(static_cast<long long>(*seconds * 1000));
    status = batch::RunStation(*options);
  });
}

}  // namespace cli
