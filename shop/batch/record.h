// What the parent of a batch keeps for each port: what its child reported, how each attempt ended, and
// the verdict the summary, the JSON report and the exit status are made from.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shop/batch/protocol.h"
#include "shop/log/service_log.h"
#include "update/write_observer.h"

namespace shop::batch {

// The batch's own exit status: at least one radio was not written.
inline constexpr int kExitSomeFailed = 18;
// The production record (--json) could not be saved after the radios were written; the summary on
// standard output still tells how each port ended.
inline constexpr int kExitReportNotSaved = 19;

enum class Verdict { kRunning, kWritten, kFailed, kInterrupted };

// How one child process ended, as waitpid tells it.
struct ProcessEnd {
  int exitStatus = -1;  // when it exited
  int signal = 0;       // when a signal ended it
};

struct Box {
  std::string caption;
  std::string text;
};

struct PortRecord {
  std::string port;    // as given on the command line
  std::string device;  // the device it resolves to, empty when unknown

  // Reported by the current attempt's child.
  update::RadioInfo radio;  // kept across attempts: a retry goes on only with the radio it began with
  std::optional<update::Stage> stage;
  std::string update;  // "full" or "main" once the stages show which, for the service log
  std::string stageDetail;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::vector<Box> boxes;
  std::optional<int> resultCode;
  std::string cause;        // the outcome's cause line
  std::string programLine;  // the child's last line of its own ("hlx520-flash: ..."), such as an open failure
  std::optional<int> reportedExit;

  // Settled by the parent.
  Verdict verdict = Verdict::kRunning;
  ProcessEnd end;                    // of the last attempt
  std::vector<int> attemptStatuses;  // exit status of every attempt, 128 + N for signal N
  double seconds = 0;                // wall time over all attempts
  double cpuSeconds = 0;             // processor time of all attempts
  long peakKib = 0;                  // largest resident size of any attempt

  // A station's slot between two radios: what it waits for, shown in place of the stage or the last end.
  std::string waiting;

  // A retry that found another radio on the port: the radio the port began with, as its last attempt left
  // it (failed, with replacedBy set), for its own service record; and, on this record, the serial of that
  // radio. The attempt ends without writing the radio that answered in its place.
  std::vector<PortRecord> replaced;
  std::string replacedBy;  // the serial that answered a retry in this radio's place
  std::string tookPlaceOf;
  // While a retry runs: the record as the attempt before left it, until the radio is known to be the same.
  std::shared_ptr<const PortRecord> before;

  int Attempts() const { return static_cast<int>(attemptStatuses.size()); }
};

// The device a path leads to, with its links resolved, as the summary names it.
std::string DeviceOf(const std::string& path);
// Takes a report line into the record; false for a line it does not know, which is ignored. A retry's radio
// with another serial than the one the port began with splits the record: see replaced.
bool ApplyReport(PortRecord& record, const ReportLine& line);
// Takes a line the child printed (its boxes and cause lines) into the record.
void ApplyOutput(PortRecord& record, const std::string& line);
// Forgets what the last attempt reported before the next one starts; the radio stays known, and the record as
// it was is kept in before.
void StartAttempt(PortRecord& record);
// Settles the attempt that just ended. stopping: the batch forwarded a stop signal to its children, so
// a child that ended of that signal, or cancelled, was interrupted rather than failed.
void EndAttempt(PortRecord& record, const ProcessEnd& end, bool stopping);
// Whether a failed attempt is worth another: only a Write that could not synchronise, got a wrong answer
// or had a step fail, only while attempts remain, and never once another radio answered.
bool ShouldRetry(const PortRecord& record, int retries);

// Why a port was not written, as a word scripts filter on: "sync", "model", "response", "erase", "transfer",
// "check", "port", "interrupted", "crashed" or "replaced" (another radio answered a retry, and was not
// written); empty for a port written or still running.
std::string FailureClass(const PortRecord& record);
// The class of a write that ended with this exit status (not 0) after reaching this stage.
std::string FailureClassOf(int exitStatus, std::optional<update::Stage> stage);
// The Write's own result code when it may be shown: a port not written never carries the success code, as a
// failed erase, transfer or check ends with one.
std::optional<int> WriteResultCode(const PortRecord& record);

// The system's message for the port, its first line at most width characters; or what ended the child.
std::string ResultText(const PortRecord& record, std::size_t width);
// The port's service-log record: how it ended, with the image it was given.
log::ServiceRecord ServiceRecordOf(const PortRecord& record, const std::string& imageVersion,
                                   const std::string& imageSha256);

// Whether the port ended without a radio: it never opened, nothing answered the wake-up, or it was stopped
// before anything did. Such a port is no radio, and keeps no service record.
bool NoRadioAnswered(const PortRecord& record);
// The service records of the port: each radio a retry found replaced, then the port's own unless no radio
// answered on it.
std::vector<log::ServiceRecord> ServiceRecordsOf(const PortRecord& record, const std::string& imageVersion,
                                                 const std::string& imageSha256);

// Why a port that was not written was not: the cause line, the child's own line, or its signal; and that
// another radio took its place, when one did.
std::string Why(const PortRecord& record);

// The option that makes a retry's child refuse (answer the version question with Cancel, before anything
// is erased) a radio with another serial than the one the port began with; empty for a first attempt.
std::vector<std::string> SameRadioArgs(const PortRecord& record);

// 0 when every radio was written, 17 when some were interrupted and none failed otherwise, else 18.
int BatchExitStatus(const std::vector<PortRecord>& records);

}  // namespace shop::batch
