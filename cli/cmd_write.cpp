// hlx520-flash write: runs the updater's main dialog on the terminal as an operator would: start-up (without
// the port search, so that only the port given is opened), the port chosen, "&Write" pressed, the question
// answered, the dialog ended. Every box goes to standard error as "<caption>: <text>"; the exit status
// tells scripts how the Write ended. Keep both exact: scripts rely on them.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/main_dialog.h"
#include "cli/batch.h"
#include "cli/batch_child.h"
#include "cli/commands.h"
#include "link/radio_com.h"
#include "cli/port_option.h"
#include "ui/console/console_backend.h"

namespace cli {
namespace {

struct WriteOptions {
  std::string port;
  std::string file;
  bool yes = false;
  bool plain = false;
  int stopBits = 2;
  bool useOwnFile = false;
  bool full = false;
  int reportFd = -1;  // a batch child's pipe to its parent
};

int ExitStatusOf(const update::WriteOutcome& outcome) {
  if (outcome.succeeded) return kExitOk;
  switch (outcome.result) {
    case radio_link::ERR_PORT_OPEN: return kExitPortOpen;
    case radio_link::ERR_SYNC: return kExitSync;
    case radio_link::ERR_MODEL: return kExitModel;
    case radio_link::ERR_RESPONSE: return kExitResponse;
    case radio_link::ERR_PORT_CLOSE: return kExitPortClose;
    case radio_link::ERR_CANCELED: return kExitCanceled;
    default: return kExitFailedWithoutCode;
  }
}

// Loads the designer's own file the way the Special Settings flow does after "Set".
bool LoadOwnFile(CZR7081_UpdaterDlg& dlg, const std::string& path) {
  LinkSettings settings = dlg.m_settings;
  settings.useOwnFile = 1;
  settings.ownFilePath = path;
  return dlg.TakeSettings(settings);
}

// report: the pipe of a batch child, or null for a write on its own.
int RunWrite(const WriteOptions& options, batch::ChildReport* report) {
  const int port = ResolvePort(options.port);
  if (port == 0) {
    std::fprintf(stderr, "hlx520-flash: --port takes a COM number from 1 to %d or a device path\n", kMaxPortNumber);
    return kExitUsage;
  }
  ui::ConsoleBackend console(stdin, stderr);
  ui::ScopedBackend useConsole(console);
  if (options.yes) console.AnswerConfirmations(ui::IDOK);

  CZR7081_UpdaterDlg dlg;
  if (report) dlg.SetObserver(report);
  dlg.SkipPortSearch();
  bool imageValid = true;
  std::optional<update::WriteOutcome> outcome;
  console.QueueAction([&](ui::HWND) {
    // The designer's own file replaces the embedded image, so an updater built without a valid embedded
    // image can still write it, as Special Settings would.
    imageValid = options.useOwnFile ? LoadOwnFile(dlg, options.file) : dlg.ImageValid();
    if (!imageValid) {
      dlg.EndDialog(ui::IDCANCEL);
      return;
    }
    dlg.m_settings.plainLink = options.plain ? 1 : 0;
    dlg.m_settings.stopBits = options.stopBits;
    dlg.m_fullUpdateNext = options.full ? 1 : 0;
    // The port given, as the operator would pick it in the list; one that cannot be opened (busy, refused,
    // absent) makes the Write report why.
    radio_link::TheLink().SelectPort(port);
    outcome = dlg.Write();
  });
  console.QueueAction([&](ui::HWND) { dlg.EndDialog(ui::IDOK); });
  dlg.DoModal();
  ui::WaitForThreads();
  radio_link::TheLink().SetOpen(0);
  if (report) report->Ended(console.Boxes(), outcome);

  if (!imageValid) {
    ReportFileProblem(options.file, dlg.ImageProblem());
    return kExitInvalidImage;
  }
  if (!outcome) return kExitFailedWithoutCode;
  if (!outcome->succeeded && outcome->result == radio_link::ERR_PORT_OPEN) ReportOpenCause();
  if (!outcome->cause.empty()) std::fprintf(stderr, "hlx520-flash: %s\n", outcome->cause.c_str());
  return ExitStatusOf(*outcome);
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
  CLI::Option* file =
      cmd->add_option("--file", options->file, "The designer's own firmware file (S-record or Intel HEX)");
  cmd->add_flag("--yes", options->yes, "Answer the version question with OK instead of asking");
  cmd->add_flag("--plain", options->plain, "Unencrypted communication");
  cmd->add_option("--stop-bits", options->stopBits, "Stop bits after SYN")->check(CLI::IsMember({1, 2}));
  cmd->add_flag("--full", options->full,
                "Rewrite the low area too (the full update), whatever the radio's boot identity says");
  CLI::Option* retry = cmd->add_option("--retry", several->retries,
                                       "Write a radio again up to N more times after no sync, a bad answer or a failed step")
                           ->check(CLI::NonNegativeNumber);
  CLI::Option* json = cmd->add_option("--json", several->json, "Write the summary of the ports as JSON to this file");
  cmd->add_option("--report-fd", options->reportFd)->group("");  // a batch's child reports on this descriptor
  cmd->callback([options, several, file, retry, json, &status] {
    options->useOwnFile = file->count() > 0;
    if (batch::IsBatch(*several, retry->count() > 0, json->count() > 0)) {
      *several = {several->ports, options->file, options->useOwnFile, options->yes, options->plain,
                  options->stopBits, several->retries, several->json, options->full};
      status = batch::RunBatch(*several);
      return;
    }
    options->port = several->ports.front();
    std::optional<batch::ChildReport> report;
    if (batch::IsReportFd(options->reportFd)) report.emplace(options->reportFd);
    status = RunWrite(*options, report ? &*report : nullptr);
    if (report) report->Exit(status);
  });
}

}  // namespace cli
