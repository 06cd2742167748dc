// hlx520-flash write: runs the updater's main dialog on the terminal as an operator would: start-up (without
// the port search, so that only the port given is opened), the port chosen, "&Write" pressed, the question
// answered, the dialog ended. Every box goes to standard error as "<caption>: <text>", followed by one line
// with the cause of a failure; the exit status tells scripts how the Write ended. Keep all three exact:
// scripts rely on them. Several ports are written at once by the batch (cli/batch/batch.h), one child per port.
#include <iostream>
#include <memory>
#include <optional>

#include "app/main_dialog.h"
#include "cli/batch/batch.h"
#include "cli/batch/child.h"
#include "cli/commands.h"
#include "cli/port_option.h"
#include "cli/session.h"
#include "link/radio_com.h"
#include "platform/port_list.h"
#include "platform/port_map.h"

namespace cli {
namespace {

struct WriteOptions {
  RadioOptions radio;
  bool yes = false;
  bool full = false;
  int reportFd = -1;  // a batch child's pipe to its parent
};

// report: the pipe of a batch child, or null for a write on its own.
int RunWrite(const WriteOptions& options, batch::ChildReport* report) {
  return RunOnRadio(options.radio, "write", [&](CZR7081_UpdaterDlg& dlg, ui::ConsoleBackend& console) {
    if (options.yes) console.AnswerConfirmations(ui::IDOK);
    // A batch child's events go to its parent, which draws the view of every port.
    if (report) dlg.SetObserver(report);
    dlg.m_fullUpdateNext = options.full ? 1 : 0;
    // An adapter that holds every answer back makes the Write slow; where only the operator can lower its
    // timer, a single write says how before it starts.
    if (!report && !options.radio.session.quiet) {
      const std::string advice = platform::AdapterLatencyAdvice(platform::PortPath(ResolvePort(options.radio.port)));
      if (!advice.empty()) std::cerr << "hlx520-flash: " << advice << "\n";
    }
    update::WriteOutcome outcome = dlg.Write();
    if (report) {
      // The parent's summary names the holder of a busy port as a single write's cause line does.
      const bool openFailed = !outcome.succeeded && !outcome.interrupted && outcome.result == radio_link::ERR_PORT_OPEN;
      if (const std::string why = openFailed ? LinkOpenCause() : ""; !why.empty()) outcome.cause = why;
      report->Ended(console.Boxes(), outcome);
    }
    return RadioEnd{outcome.result, outcome.succeeded, outcome.interrupted, outcome.cause};
  });
}

}  // namespace

void RegisterWrite(CLI::App& app, int& status) {
  auto options = std::make_shared<WriteOptions>();
  auto several = std::make_shared<batch::BatchOptions>();
  CLI::App* cmd = app.add_subcommand("write", "Write the firmware into the radio as the updater's \"&Write\" does");
  cmd->add_option("--port", several->ports,
                  "COM number as the updater lists it, or a device path; repeat it to write several radios at once")
      ->required()
      ->allow_extra_args(false);
  AddRadioOptions(*cmd, options->radio, "The designer's own firmware file (S-record or Intel HEX)", false);
  cmd->add_flag("--yes", options->yes, "Answer the version question with OK instead of asking");
  cmd->add_flag("--full", options->full,
                "Rewrite the low area too (the full update), whatever the radio's boot identity says");
  CLI::Option* retry = cmd->add_option("--retry", several->retries,
                                       "Write a radio again up to N more times after no sync, a bad answer or a failed step")
                           ->check(CLI::NonNegativeNumber);
  CLI::Option* json = cmd->add_option("--json", several->json, "Write the summary of the ports as JSON to this file");
  cmd->add_option("--report-fd", options->reportFd)->group("");  // a batch's child reports on this descriptor
  cmd->callback([options, several, retry, json, &status] {
    const RadioOptions& radio = options->radio;
    if (batch::IsBatch(*several, retry->count() > 0, json->count() > 0)) {
      *several = {several->ports, radio.file, radio.useOwnFile, options->yes, radio.plain,
                  radio.stopBits, several->retries, several->json, options->full};
      status = batch::RunBatch(*several);
      return;
    }
    options->radio.port = several->ports.front();
    std::optional<batch::ChildReport> report;
    if (batch::IsReportFd(options->reportFd)) {
      report.emplace(options->reportFd);
      options->radio.session.quiet = true;  // the parent shows the progress
    }
    status = RunWrite(*options, report ? &*report : nullptr);
    if (report) report->Exit(status);
  });
}

}  // namespace cli
