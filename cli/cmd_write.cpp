// hlx520-flash write: runs the updater's main dialog on the terminal as an operator would: start-up (without
// the port search, so that only the port given is opened), the port chosen, "&Write" pressed, the question
// answered, the dialog ended. Every box goes to standard error as "<caption>: <text>", followed by one line
// with the cause of a failure; the exit status tells scripts how the Write ended. Keep all three exact:
// scripts rely on them. Several ports are written at once by the batch (cli/batch/batch.h), one child per port.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "app/main_dialog.h"
#include "cli/batch/batch.h"
#include "cli/batch/child.h"
#include "cli/shop_names.h"
#include "shop/batch/record.h"
#include "shop/log/log_file.h"
#include "cli/log/log_options.h"
#include "cli/commands.h"
#include "shop/files.h"
#include "shop/port_option.h"
#include "cli/session.h"
#include "cli/usage.h"
#include "shop/sha256.h"
#include "firmware/image_digest.h"
#include "firmware/file_extractor.h"
#include "firmware/image_title.h"
#include "firmware/text_file.h"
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
  std::string expectSerial;  // a retry's child: the radio the port began with
  log::LogOptions log;
};

// Passes a Write's events on and keeps its last working stage, which names a failure's class.
class StageTap final : public update::WriteObserver {
 public:
  explicit StageTap(update::WriteObserver* next) : next_(next) {}
  void OnStage(update::Stage stage, const std::string& detail) override {
    if (stage != update::Stage::kClosing) last = stage;
    if (next_) next_->OnStage(stage, detail);
  }
  void OnRadio(const update::RadioInfo& radio) override {
    if (next_) next_->OnRadio(radio);
  }
  void OnProgress(std::uint64_t done, std::uint64_t total) override {
    if (next_) next_->OnProgress(done, total);
  }
  update::WriteObserver* Next() const { return next_; }
  std::optional<update::Stage> last;  // set on the Write's thread only, read after it

 private:
  update::WriteObserver* next_;
};

// The SHA-256 of the designer's file as the batch's report names it; empty when it cannot be read again.
std::string FileSha256(const std::string& path) {
  const firmware::FileBytes file = firmware::ReadRegularFile(path, firmware::CFileExtractor::kMaxOwnFileBytes);
  if (!file.problem.empty()) return {};
  return Sha256Hex(std::string_view(file.bytes.get(), static_cast<std::size_t>(file.length)));
}

// The service record of a single write, from what the dialog found and how its Write ended.
log::ServiceRecord ServiceRecordOf(const WriteOptions& options, const CZR7081_UpdaterDlg& dlg,
                                   std::optional<update::Stage> stage, const update::WriteOutcome& outcome,
                                   double seconds, const std::string& imageSha256) {
  const update::RadioInfo& radio = dlg.RadioFound();
  const std::string imageVersion = firmware::VersionText(dlg.m_imageVersion);
  const int status = ExitStatusOf(outcome.result, outcome.succeeded, outcome.interrupted);
  log::ServiceRecord r;
  const std::string device = platform::PortPath(radio_link::TheLink().m_nPort);
  r.slot = device.empty() ? options.radio.port : device;
  r.slotName = options.radio.port;
  r.model = radio.model;
  r.serial = radio.serial;
  r.bootId = radio.bootId;
  r.versionBefore = radio.version;
  r.versionAfter = outcome.succeeded ? imageVersion : std::string();
  r.imageVersion = imageVersion;
  r.imageSha256 = imageSha256;
  if (!radio.version.empty()) r.update = options.full || dlg.m_bootIdSame == 0 ? "full" : "main";
  // A "no" at the question is the operator's answer, not a stop: nothing was erased.
  const bool cancelled = !outcome.succeeded && !outcome.interrupted && outcome.result == radio_link::ERR_CANCELED;
  r.result = outcome.succeeded ? "written" : outcome.interrupted ? "interrupted" : cancelled ? "cancelled" : "failed";
  if (!outcome.succeeded) {
    r.failureClass = outcome.interrupted || cancelled ? r.result : batch::FailureClassOf(status, stage);
  }
  r.cause = outcome.cause;
  r.exitStatus = status;
  r.seconds = seconds;
  return r;
}

// A batch child's trace in the batch's folder: written as <port>-<time>-<random>.trace while the radio is
// unknown, then named <port>-<serial>-<time>.trace once the Write is over, so a shop finds a radio's trace by
// its serial. The folder may be shared: the first name cannot be guessed and is created new, and the last
// one never replaces a file or a link already there (the trace then keeps its first name).
class TraceInFolder {
 public:
  TraceInFolder(const std::string& dir, const std::string& port) : dir_(dir), stem_(FilePart(port)) {
    time_ = log::UtcNow();
    std::replace(time_.begin(), time_.end(), ':', '-');
  }
  // Creates the trace's file, kept open for the trace; its path, or empty with the reason in error.
  std::string Create(std::string& error) {
    std::FILE* file = nullptr;
    path_ = CreateUniqueFile(dir_.string(), stem_ + "-" + time_, ".trace", error, &file);
    if (!path_.empty()) KeepTraceFile(path_, file);
    return path_;
  }
  void Name(const std::string& serial) const {
    const std::filesystem::path named = dir_ / (stem_ + "-" + (serial.empty() ? "unknown" : FilePart(serial, false)) + "-" + time_ + ".trace");
    if (!path_.empty()) RenameNoReplace(path_, named.string());
  }

 private:
  // The last name of a device path, with its folder's before it when it is a number (/dev/pts/3 is pts3),
  // or a COM number as COMn (a serial of digits stays as it is); nothing that would leave the folder.
  static std::string FilePart(const std::string& text, bool port = true) {
    const std::filesystem::path path(text);
    std::string part = path.filename().string();
    const bool digits = !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
    if (port && PortNumberOf(text) != 0) {
      part = "COM" + part;
    } else if (port && digits && path.has_parent_path()) {
      part = path.parent_path().filename().string() + part;
    }
    for (char& c : part) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
    }
    return part.empty() || part == "." || part == ".." ? "port" : part;
  }

  std::filesystem::path dir_;
  std::string stem_;
  std::string time_;
  std::string path_;
};

// report: the pipe of a batch child, or null for a write on its own.
int RunWrite(const WriteOptions& options, batch::ChildReport* report, std::string& serial) {
  return RunOnRadio(options.radio, "write", [&](CZR7081_UpdaterDlg& dlg, ui::ConsoleBackend& console) {
    if (options.yes) console.AnswerConfirmations(ui::IDOK);
    // A batch child's events go to its parent, which draws the view of every port.
    if (report) {
      report->OnDevice(platform::PortPath(radio_link::TheLink().m_nPort));
      dlg.SetObserver(report);
      report->Follow(&console);
      report->Expect(options.expectSerial, &console);
    }
    dlg.m_fullUpdateNext = options.full ? 1 : 0;
    // An adapter that holds every answer back makes the Write slow; where only the operator can lower its
    // timer, a single write says how before it starts.
    if (!report && !options.radio.session.quiet) {
      const std::string advice = platform::AdapterLatencyAdvice(platform::PortPath(radio_link::TheLink().m_nPort));
      if (!advice.empty()) std::cerr << "hlx520-flash: " << advice << "\n";
    }
    StageTap tap(dlg.Observer());
    dlg.SetObserver(&tap);
    // Only a single write that keeps a record reads the file again for its digest; a batch child's record is
    // kept by its parent, which has the digest of its private copy.
    const bool keepsRecord = !report && !options.radio.logPath.empty();
    const std::string imageSha256 = !keepsRecord              ? ""
                                    : options.radio.useOwnFile ? FileSha256(options.radio.file)
                                                               : firmware::EmbeddedImageSha256();
    const auto start = std::chrono::steady_clock::now();
    update::WriteOutcome outcome = dlg.Write();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    serial = dlg.RadioFound().serial;
    dlg.SetObserver(tap.Next());
    if (report) {
      // The parent's summary names the holder of a busy port as a single write's cause line does.
      outcome.cause = CauseText(outcome.result, outcome.succeeded, outcome.interrupted, outcome.cause);
      report->Ended(console.Boxes(), outcome);
    }
    // Only a radio gets a record: a port that never opened, or where nothing answered the wake-up, is none.
    const bool radioAnswered = dlg.RadioFound().baud != 0;
    if (keepsRecord && radioAnswered) {
      log::AppendToLog(options.log, ServiceRecordOf(options, dlg, tap.last, outcome, seconds, imageSha256));
    }
    return RadioEnd{outcome.result, outcome.succeeded, outcome.interrupted, outcome.cause, outcome.erased};
  });
}

}  // namespace

void RegisterWrite(CLI::App& app, int& status) {
  auto options = std::make_shared<WriteOptions>();
  auto several = std::make_shared<batch::BatchOptions>();
  CLI::App* cmd = app.add_subcommand("write", "Write the firmware into the radio as the window's Write button does");
  AddOption(*cmd, words::kPorts, several->ports)->required()->allow_extra_args(false);
  AddRadioOptions(*cmd, options->radio, false, words::kTraceFileOrDir);
  AddVerboseOption(*cmd, options->radio);
  AddFlag(*cmd, words::kYes, options->yes);
  AddFlag(*cmd, words::kFull, options->full);
  CLI::Option* retry = AddOption(*cmd, words::kRetry, several->retries)->check(InRange(0, words::kMaxRetries));
  CLI::Option* json = AddOption(*cmd, words::kJsonReport, several->json);
  log::AddLogOptions(*cmd, options->log);
  AddOption(*cmd, words::kWorkOrder, options->log.workOrder);
  SetExamples(*cmd, {{"hlx520-flash write -p 1 -y", "write the embedded firmware into the radio on port 1, no question"},
                     {"hlx520-flash write -p 2 -f release.mot", "write a firmware file into the radio on port 2, asking first"},
                     {"hlx520-flash write -y -r 1 --json batch.json -p 1 -p 2",
                      "two radios at once, each tried once more after a failure, with a report"}});
  cmd->add_option("--report-fd", options->reportFd)->group("");  // a batch's child reports on this descriptor
  cmd->add_option("--expect-serial", options->expectSerial)->group("");  // a retry's child writes only this radio
  cmd->add_flag("--in-station", options->radio.session.inStation)->group("");  // a station's child
  cmd->callback([options, several, retry, json, &status] {
    const RadioOptions& radio = options->radio;
    if (batch::IsBatch(*several, retry->count() > 0, json->count() > 0)) {
      // Several radios' steps and bytes would run together on one standard error.
      const char* refusal = radio.session.trace == kTraceToStandardError
                                ? "--trace - traces one radio: with several ports, or --retry or --json, give a folder"
                            : radio.session.verbose
                                ? "--verbose shows the steps of one radio: give one --port, without --retry or --json"
                                : nullptr;
      if (refusal != nullptr) {
        std::fprintf(stderr, "hlx520-flash: %s\n", refusal);
        status = kExitUsage;
        return;
      }
      *several = {several->ports, radio.file,    radio.useOwnFile, options->yes,         radio.plain,
                  radio.stopBits, several->retries, several->json,   options->full,        radio.session.quiet,
                  radio.session.trace, options->log};
      status = batch::RunBatch(*several);
      return;
    }
    options->radio.port = several->ports.front();
    options->radio.session.yes = options->yes;
    std::optional<batch::ChildReport> report;
    if (batch::IsReportFd(options->reportFd)) {
      report.emplace(options->reportFd);
      options->radio.session.quiet = true;  // the parent shows the progress
      options->radio.boxesReported = true;
    }
    // A batch child given the batch's trace folder names its own trace after the port, the radio and the time.
    std::optional<TraceInFolder> trace;
    if (report && !options->radio.session.trace.empty()) {
      trace.emplace(options->radio.session.trace, options->radio.port);
      std::string error;
      const std::string path = trace->Create(error);
      if (path.empty()) {
        std::fprintf(stderr, "hlx520-flash: cannot write a trace in %s: %s\n", options->radio.session.trace.c_str(),
                     error.c_str());
        status = kExitUsage;
        report->Exit(status);
        return;
      }
      options->radio.session.trace = path;
    }
    options->radio.logPath = log::LogPathOf(options->log);
    std::string serial;
    status = RunWrite(*options, report ? &*report : nullptr, serial);
    if (trace) trace->Name(serial);
    if (report) report->Exit(status);
  });
}

}  // namespace cli
