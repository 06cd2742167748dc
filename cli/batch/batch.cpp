// hlx520-flash write on several ports: the checks before any port is touched, then the run and the report.
#include "cli/batch/batch.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/image_boxes.h"
#include "cli/shop_names.h"
#include "shop/batch/runner.h"
#include "cli/batch/summary.h"
#include "cli/batch/view.h"
#include "cli/commands.h"
#include "cli/log/log_options.h"
#include "cli/signals.h"
#include "cli/terminal.h"
#include "firmware/file_extractor.h"
#include "firmware/image_check.h"
#include "firmware/image_title.h"
#include "ui/console/console_backend.h"

namespace cli::batch {
namespace {

int UsageError(const std::string& message) {
  std::fprintf(stderr, "hlx520-flash: %s\n", message.c_str());
  return kExitUsage;
}

// Loads and checks the image once, as each child will, so a bad image stops the batch before any port is
// opened. Shows the updater's own box for an invalid image on the console.
bool ConsoleImageCheck(const BatchOptions& o, std::string& version) {
  ui::ConsoleBackend console(stdin, stderr);
  ui::ScopedBackend useConsole(console);
  firmware::RecordList mid, high, low;
  char text[8] = {};
  std::uint8_t bootId[16] = {};
  firmware::CFileExtractor extractor;
  ImageBoxes boxes;
  if (!firmware::LoadAndCheckImage(extractor, mid, high, low, text, bootId, o.file, o.useOwnFile, &boxes)) {
    return false;
  }
  version = firmware::VersionText(text);
  return true;
}

// The terminal's width, or 80 when the summary goes into a pipe or a file, where lines wider than a
// terminal would wrap when the log is read.
std::size_t SummaryWidth() {
  const std::optional<TerminalSize> size = TerminalSizeOf(stdout);
  return size && size->columns > 0 ? static_cast<std::size_t>(size->columns) : 80;
}

// Passes the batch's events on to the view, and keeps each port's service records as soon as its last
// attempt has ended, with the time it ended: a batch killed after one radio was written keeps that radio's
// record. A port that would have been tried again but was not (a stop came) is kept at the end.
class RecordAsPortsEnd final : public Events {
 public:
  RecordAsPortsEnd(Events& next, const Prepared& p) : next_(next), p_(p), kept_(p.records.size(), false) {}
  void Begin(const Records& records, Clock::time_point now) override { next_.Begin(records, now); }
  void AttemptStarted(const Records& records, std::size_t port, Clock::time_point now) override {
    next_.AttemptStarted(records, port, now);
  }
  void Message(const Records& records, std::size_t port, const std::string& text, Clock::time_point now) override {
    next_.Message(records, port, text, now);
  }
  void Changed(const Records& records, std::size_t port, Clock::time_point now) override { next_.Changed(records, port, now); }
  void AttemptEnded(const Records& records, std::size_t port, Clock::time_point now) override {
    next_.AttemptEnded(records, port, now);
    if (!ShouldRetry(records[port], p_.options.retries)) Keep(records, port);
  }
  void Tick(const Records& records, Clock::time_point now) override { next_.Tick(records, now); }
  void End(const Records& records, Clock::time_point now) override {
    for (std::size_t port = 0; port < records.size(); ++port) Keep(records, port);
    next_.End(records, now);
  }
  void LogWarning(const std::string& text) override { next_.LogWarning(text); }

 private:
  void Keep(const Records& records, std::size_t port) {
    if (kept_[port]) return;
    kept_[port] = true;
    for (const log::ServiceRecord& s : ServiceRecordsOf(records[port], p_.imageVersion, p_.imageSha256)) {
      std::string warning;
      if (!shop::log::AppendToLog(p_.options.log, s, warning)) next_.LogWarning(warning);
    }
  }

  Events& next_;
  const Prepared& p_;
  std::vector<bool> kept_;
};

}  // namespace

bool IsBatch(const BatchOptions& options, bool retryGiven, bool jsonGiven) {
  return options.ports.size() > 1 || retryGiven || jsonGiven;
}

int Prepare(const BatchOptions& given, Prepared& p) {
  Refusal refusal;
  const int status = shop::batch::Prepare(given, ConsoleImageCheck, p, refusal);
  if (!refusal.usage.empty()) return UsageError(refusal.usage);
  if (refusal.file) ReportFileProblem(*refusal.file, refusal.fileProblem);
  return status;
}

int RunBatch(const BatchOptions& given) {
  if (!given.yes) {
    return UsageError(given.ports.size() > 1
                          ? "writing several ports needs --yes: the version question cannot be answered for every "
                            "radio while they all write"
                          : "--retry and --json write through a child process and need --yes");
  }
  Prepared p;
  if (const int status = Prepare(given, p); status != 0) return status;
  const BatchOptions& options = p.options;
  std::vector<PortRecord>& records = p.records;
  // Said once for the batch, in place of a question printed for every radio and attempt.
  if (!options.quiet) {
    std::fprintf(stderr, "Writing %s%s to %zu port%s; --yes answered the version question\n",
                 p.imageVersion.c_str(), options.useOwnFile ? "" : " (embedded)", records.size(),
                 records.size() == 1 ? "" : "s");
    std::fflush(stderr);
  }
  LiveView view(stderr, IsTerminal(stderr), 0, options.quiet);
  StopSignals stop(StopSignals::Use::kBatch);
  RecordAsPortsEnd events(view, p);
  RunPorts(records, [&](const PortRecord& r, int reportFd) { return ChildArgsOf(options, r, reportFd); }, options.retries,
           events, stop);
  int status = BatchExitStatus(records);
  PrintSummary(stdout, records, p.imageVersion, SummaryWidth());
  if (!options.json.empty()) {
    std::string error;
    if (!WriteFileAtomically(options.json, JsonReport(records, p.imageVersion, status, p.imageSha256), error)) {
      std::fprintf(stderr, "hlx520-flash: %s\n", error.c_str());
      status = kExitReportNotSaved;
    }
  }
  return status;
}

}  // namespace cli::batch
