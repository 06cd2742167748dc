// hlx520-flash write on several ports: the checks before any port is touched, then the run and the report.
#include "cli/batch/batch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/image_boxes.h"
#include "cli/batch/runner.h"
#include "cli/batch/summary.h"
#include "cli/commands.h"
#include "cli/files.h"
#include "cli/outputs.h"
#include "cli/port_option.h"
#include "cli/sha256.h"
#include "cli/terminal.h"
#include "firmware/file_extractor.h"
#include "firmware/image_check.h"
#include "firmware/image_digest.h"
#include "firmware/image_title.h"
#include "platform/port_map.h"
#include "ui/console/console_backend.h"

namespace cli::batch {
namespace {

int UsageError(const std::string& message) {
  std::fprintf(stderr, "hlx520-flash: %s\n", message.c_str());
  return kExitUsage;
}

// Prints the first usage error and returns its status, or 0 when the options can run.
int CheckOptions(const BatchOptions& o, std::vector<PortRecord>& records) {
  std::vector<std::string> keys;
  for (const std::string& port : o.ports) {
    // Each child resolves its --port value again when it starts, so a slot named by usb: or usb-path: finds
    // its cable under whatever name the system gave it since.
    const ChosenPort chosen = ChoosePort(port);
    if (!chosen.refusal.empty()) return UsageError(chosen.refusal);
    PortRecord record;
    record.port = port;
    record.device = DeviceOf(chosen.path);
    const std::string key = chosen.Key();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) return UsageError("--port " + records[i].port + " and --port " + port + " name the same port");
    }
    keys.push_back(key);
    records.push_back(std::move(record));
  }
  if (!o.traceDir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(o.traceDir, ec)) {
      return UsageError("--trace: writing several radios takes a folder, one trace per port: " + o.traceDir);
    }
    if (!CanWriteIn(o.traceDir)) return UsageError("--trace: cannot write in " + o.traceDir);
  }
  std::vector<NamedPath> inputs{{"--file", o.useOwnFile ? o.file : ""}};
  for (const PortRecord& r : records) inputs.push_back({"--port", r.device});
  const std::vector<NamedPath> outputs{{"--json", o.json, true},
                                       {"--log", log::LogPathOf(o.log)}};
  if (const std::string problem = OutputsProblem(outputs, inputs); !problem.empty()) {
    return UsageError(problem);
  }
  return 0;
}

// Loads and checks the image once, as each child will, so a bad image stops the batch before any port is
// opened. Shows the updater's own box for an invalid image.
bool ImageVersion(const BatchOptions& o, std::string& version) {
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

}  // namespace

std::vector<std::string> ChildArgsOf(const BatchOptions& o, const PortRecord& record, int reportFd) {
  std::vector<std::string> args{"write", "--port", record.port, "--yes", "--stop-bits", std::to_string(o.stopBits),
                                "--report-fd", std::to_string(reportFd), "--no-log"};
  if (o.plain) args.push_back("--plain");
  if (o.full) args.push_back("--full");
  if (!o.traceDir.empty()) args.insert(args.end(), {"--trace", o.traceDir});
  if (o.useOwnFile) args.insert(args.end(), {"--file", o.file});
  return args;
}

bool IsBatch(const BatchOptions& options, bool retryGiven, bool jsonGiven) {
  return options.ports.size() > 1 || retryGiven || jsonGiven;
}

int Prepare(const BatchOptions& given, Prepared& p) {
  if (const int status = CheckOptions(given, p.records); status != 0) return status;
  // Every attempt writes the bytes checked here: the children read a private copy, so a file replaced
  // during the run changes nothing. A file that cannot be copied is left to the check to refuse.
  p.options = given;
  std::string copyError;
  if (p.options.useOwnFile && p.image.Make(p.options.file, firmware::CFileExtractor::kMaxOwnFileBytes, copyError)) {
    p.options.file = p.image.Path();
  }
  if (!ImageVersion(p.options, p.imageVersion)) {
    if (given.useOwnFile) ReportFileProblem(given.file, copyError);
    return kExitInvalidImage;
  }
  if (p.options.useOwnFile && p.image.Path().empty()) {
    ReportFileProblem(p.options.file, copyError);
    return kExitInvalidImage;
  }
  p.imageSha256 = p.options.useOwnFile ? Sha256Hex(p.image.Bytes()) : firmware::EmbeddedImageSha256();
  return 0;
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
  RunPorts(records, [&](const PortRecord& r, int reportFd) { return ChildArgsOf(options, r, reportFd); }, options.retries, view);
  int status = BatchExitStatus(records);
  for (const PortRecord& r : records) {
    for (const log::ServiceRecord& s : ServiceRecordsOf(r, p.imageVersion, p.imageSha256)) log::AppendToLog(options.log, s);
  }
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
