// The parent's record of each port in a batch and the verdicts made from it.
#include "shop/batch/record.h"

#include <charconv>
#include <filesystem>

#include "shop/exit_status.h"
#include "shop/signal_hook.h"
#include "link/result_codes.h"

namespace shop::batch {
namespace {

constexpr std::string_view kProgramPrefix = "hlx520-flash: ";

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

bool ApplyRadio(PortRecord& record, const std::vector<std::string>& f) {
  if (f.size() != 5) return false;
  update::RadioInfo radio{f[0], f[1], f[2], f[3], 0};
  if (!ParseNumber(f[4], radio.baud)) return false;
  // A retry goes on only with the radio it began with: one with another serial was put on the port since,
  // and the first keeps its own record of how its last attempt left it.
  const std::shared_ptr<const PortRecord> before = std::move(record.before);
  record.before.reset();
  if (before && !before->radio.serial.empty() && radio.serial != before->radio.serial) {
    PortRecord gone = *before;
    gone.replacedBy = radio.serial;
    record.replaced.push_back(std::move(gone));
    record.tookPlaceOf = before->radio.serial;
    record.attemptStatuses.clear();
    record.seconds = record.cpuSeconds = 0;
    record.peakKib = 0;
  }
  record.radio = std::move(radio);
  return true;
}

bool ApplyOutcome(PortRecord& record, const std::vector<std::string>& f) {
  int code = 0;
  if (f.size() != 3 || !ParseNumber(f[0], code)) return false;
  record.resultCode = code;
  record.cause = f[2];
  return true;
}

std::string Shorten(const std::string& text, std::size_t width) {
  std::string line = text.substr(0, text.find('\n'));
  const std::size_t start = line.find_first_not_of(' ');
  line.erase(0, start == std::string::npos ? line.size() : start);
  if (line.size() > width && width > 3) line = line.substr(0, width - 3) + "...";
  return line;
}

// Why the last attempt ended as it did.
std::string WhyItEnded(const PortRecord& record) {
  if (record.end.signal != 0) {
    return (record.verdict == Verdict::kInterrupted ? "stopped by " : "the write process was ended by ") +
           SignalText(record.end.signal);
  }
  if (!record.cause.empty()) return record.cause;
  if (!record.programLine.empty()) return record.programLine;
  if (record.verdict == Verdict::kFailed && record.end.exitStatus == kExitOk) {
    return "the write process ended without reporting its result";
  }
  return "";
}

}  // namespace

std::string DeviceOf(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
  return ec ? path : resolved.string();
}

bool ApplyReport(PortRecord& record, const ReportLine& line) {
  const std::vector<std::string>& f = line.fields;
  if (line.tag == "stage" && f.size() == 2) {
    const std::optional<update::Stage> stage = StageOfKey(f[0]);
    if (!stage) return false;
    record.stage = stage;
    record.stageDetail = f[1];
    // Only the full update writes the low area and restarts the radio between its phases.
    if (*stage == update::Stage::kWritingLow || *stage == update::Stage::kRestarting) record.update = "full";
    if (*stage == update::Stage::kWritingMid && record.update.empty()) record.update = "main";
    return true;
  }
  if (line.tag == "radio") return ApplyRadio(record, f);
  // The device the child opened: a slot named usb: or usb-path: may have come back under another name.
  if (line.tag == "device" && f.size() == 1 && !f[0].empty()) {
    record.device = DeviceOf(f[0]);
    return true;
  }
  if (line.tag == "progress" && f.size() == 2) {
    return ParseNumber(f[0], record.done) && ParseNumber(f[1], record.total);
  }
  if (line.tag == "box" && f.size() == 2) {
    record.boxes.push_back({f[0], f[1]});
    return true;
  }
  if (line.tag == "outcome") return ApplyOutcome(record, f);
  if (line.tag == "exit" && f.size() == 1) {
    int status = 0;
    if (!ParseNumber(f[0], status)) return false;
    record.reportedExit = status;
    return true;
  }
  return false;
}

void ApplyOutput(PortRecord& record, const std::string& line) {
  if (line.starts_with(kProgramPrefix)) record.programLine = line.substr(kProgramPrefix.size());
}

void StartAttempt(PortRecord& record) {
  if (record.Attempts() > 0) {
    auto last = std::make_shared<PortRecord>(record);
    last->before.reset();
    last->replaced.clear();
    record.before = std::move(last);
  }
  record.stage.reset();
  record.stageDetail.clear();
  record.update.clear();
  record.done = record.total = 0;
  record.boxes.clear();
  record.resultCode.reset();
  record.cause.clear();
  record.programLine.clear();
  record.reportedExit.reset();
  record.verdict = Verdict::kRunning;
  record.end = {};
}

void EndAttempt(PortRecord& record, const ProcessEnd& end, bool stopping) {
  record.before.reset();
  record.end = end;
  record.attemptStatuses.push_back(end.signal != 0 ? 128 + end.signal : end.exitStatus);
  if (end.signal != 0) {
    record.verdict = stopping && IsStopSignal(end.signal) ? Verdict::kInterrupted : Verdict::kFailed;
  } else if (end.exitStatus == kExitOk) {
    // A child that says nothing of its end has not shown that it wrote anything.
    record.verdict = record.reportedExit == kExitOk ? Verdict::kWritten : Verdict::kFailed;
  } else {
    record.verdict = stopping && end.exitStatus == kExitCanceled ? Verdict::kInterrupted : Verdict::kFailed;
  }
}

bool ShouldRetry(const PortRecord& record, int retries) {
  if (!record.tookPlaceOf.empty()) return false;
  if (record.verdict != Verdict::kFailed || record.end.signal != 0) return false;
  const int status = record.end.exitStatus;
  const bool worthAnother = status == kExitSync || status == kExitResponse || status == kExitFailedWithoutCode;
  return worthAnother && record.Attempts() <= retries;
}

std::string FailureClass(const PortRecord& record) {
  switch (record.verdict) {
    case Verdict::kInterrupted: return "interrupted";
    case Verdict::kWritten:
    case Verdict::kRunning: return "";
    case Verdict::kFailed: break;
  }
  if (!record.tookPlaceOf.empty()) return "replaced";
  if (record.end.signal != 0 || record.end.exitStatus == kExitOk) return "crashed";
  return FailureClassOf(record.end.exitStatus, record.stage);
}

std::string FailureClassOf(int exitStatus, std::optional<update::Stage> stage) {
  switch (exitStatus) {
    case kExitUsage:  // the port named could not be taken as one
    case kExitPortOpen:
    case kExitPortClose: return "port";
    case kExitSync: return "sync";
    case kExitModel: return "model";
    case kExitResponse: return "response";
    case kExitCanceled: return "interrupted";
    case kExitFailedWithoutCode: break;
    default: return "crashed";  // a status a write never ends with: the child did not run its course
  }
  // The flash steps end without a result code of their own; the stage they failed in tells which.
  switch (stage.value_or(update::Stage::kConnecting)) {
    case update::Stage::kErasing: return "erase";
    case update::Stage::kWritingLow:
    case update::Stage::kWritingMid:
    case update::Stage::kWritingHigh: return "transfer";
    case update::Stage::kChecking: return "check";
    default: return "response";
  }
}

std::optional<int> WriteResultCode(const PortRecord& record) {
  if (record.verdict != Verdict::kWritten && record.resultCode == radio_link::ERR_NONE) return std::nullopt;
  return record.resultCode;
}

std::string ResultText(const PortRecord& record, std::size_t width) {
  if (record.verdict == Verdict::kInterrupted) return "interrupted";
  if (record.end.signal != 0) return Shorten("crashed: " + SignalText(record.end.signal), width);
  if (!record.boxes.empty()) return Shorten(record.boxes.back().text, width);
  if (record.verdict == Verdict::kFailed && record.end.exitStatus == kExitOk) return "ended without its report";
  return record.verdict == Verdict::kRunning ? "" : Shorten("exit status " + std::to_string(record.end.exitStatus), width);
}

log::ServiceRecord ServiceRecordOf(const PortRecord& r, const std::string& imageVersion,
                                   const std::string& imageSha256) {
  log::ServiceRecord s;
  s.slot = r.device.empty() ? r.port : r.device;
  s.slotName = r.port;
  s.model = r.radio.model;
  s.serial = r.radio.serial;
  s.bootId = r.radio.bootId;
  s.versionBefore = r.radio.version;
  s.versionAfter = r.verdict == Verdict::kWritten ? imageVersion : std::string();
  s.imageVersion = imageVersion;
  s.imageSha256 = imageSha256;
  s.update = r.update;
  s.result = r.verdict == Verdict::kWritten ? "written" : r.verdict == Verdict::kInterrupted ? "interrupted" : "failed";
  s.failureClass = FailureClass(r);
  s.cause = Why(r);
  if (r.end.signal == 0) s.exitStatus = r.end.exitStatus;
  s.seconds = r.seconds;
  s.attempts = r.Attempts();
  return s;
}

bool NoRadioAnswered(const PortRecord& r) {
  const bool answered = r.radio.baud != 0 || !r.radio.serial.empty() || !r.radio.model.empty() ||
                        (r.stage && *r.stage != update::Stage::kConnecting);
  if (answered) return false;
  const std::string failure = FailureClass(r);
  return failure == "port" || failure == "sync" || failure == "interrupted";
}

std::vector<log::ServiceRecord> ServiceRecordsOf(const PortRecord& record, const std::string& imageVersion,
                                                 const std::string& imageSha256) {
  std::vector<log::ServiceRecord> records;
  for (const PortRecord& gone : record.replaced) records.push_back(ServiceRecordOf(gone, imageVersion, imageSha256));
  if (!NoRadioAnswered(record)) records.push_back(ServiceRecordOf(record, imageVersion, imageSha256));
  return records;
}

std::vector<std::string> SameRadioArgs(const PortRecord& record) {
  if (record.Attempts() == 0 || record.radio.serial.empty()) return {};
  return {"--expect-serial", record.radio.serial};
}

std::string Why(const PortRecord& record) {
  if (!record.tookPlaceOf.empty() && record.verdict == Verdict::kFailed) {
    return "another radio: it answered a retry meant for " + record.tookPlaceOf + " and was not written";
  }
  std::string why = WhyItEnded(record);
  if (!record.replacedBy.empty()) {
    why += (why.empty() ? "" : "; ") + ("the radio was then replaced (" + record.replacedBy +
                                        " answered the retry), so it was not written again");
  }
  return why;
}

int BatchExitStatus(const std::vector<PortRecord>& records) {
  bool interrupted = false;
  for (const PortRecord& r : records) {
    if (r.verdict == Verdict::kFailed || r.verdict == Verdict::kRunning) return kExitSomeFailed;
    interrupted = interrupted || r.verdict == Verdict::kInterrupted;
  }
  return interrupted ? kExitCanceled : kExitOk;
}

}  // namespace shop::batch
