// The service log: one JSON line per radio written (single, batch or station), appended and never
// rewritten, so a shop can answer "when was this radio last written, and with what" and "which radios
// failed today". A line is written whole by one write call under an exclusive lock and synced; a reader
// skips a torn line (a writer killed mid-line, a disk that filled) and says so, never failing on it, and
// never lets a torn line take the next record with it.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "build_id.h"
#include "build_settings.h"

namespace shop::log {

struct ServiceRecord {
  std::string time;  // UTC, 2026-12-16T14:05:40Z
  std::string host;
  std::string user;
  std::string station;  // the host's name for a station, or empty for a write outside one
  std::string slot;     // the port
  std::string workOrder;  // the shop's work order the radio was written under; lines without one read empty
  std::string model;
  std::string serial;
  std::string bootId;
  std::string versionBefore;
  std::string versionAfter;
  std::string imageVersion;
  std::string imageSha256;  // of the firmware text written, the embedded image's too
  // The updater that wrote it; lines of older versions have neither, and read back empty.
  std::string updaterVersion = hlx520::build::kProgramVersion;
  std::string buildId = hlx520::build::kBuildId;
  std::string update;  // "full", "main", or empty when the Write did not get that far
  std::string result;  // "written", "failed" or "interrupted"
  std::string failureClass;
  std::string cause;
  std::optional<int> exitStatus;  // none when a signal ended the write
  double seconds = 0;
  int attempts = 1;

  bool Failed() const { return result != "written"; }
};

// The record as one line of JSON, newline included.
std::string ToLine(const ServiceRecord& record);
// A line without its newline back into a record; nothing for a line that is not one (torn or foreign).
std::optional<ServiceRecord> FromLine(std::string_view line);
// The same into a record the caller keeps, so that reading many lines reuses its strings' room; false for
// a line that is no record (the record is then left half filled).
bool ReadLine(std::string_view line, ServiceRecord& record);

struct LogRead {
  std::vector<ServiceRecord> records;
  std::size_t skipped = 0;  // lines that were not records, a torn last line among them
  std::size_t tooLong = 0;  // lines longer than LogScan::kMaxLineBytes
};
// Every record of a log's text, in the order written.
LogRead ReadRecords(std::string_view text);

struct Query {
  std::string serial;  // empty: any
  std::string since;   // a date or time as the records write it ("2026-12-16"); empty: any
  bool failedOnly = false;
};
bool Matches(const ServiceRecord& record, const Query& query);
// Reads a log's bytes as they come, in blocks of any size, and hands each record that matches to the sink in
// the order written. A line is first looked at as text (its time, its serial, its result), and only a line
// that may match is read whole, so a year of records is answered in a fraction of a second.
class LogScan {
 public:
  using Sink = std::function<void(const ServiceRecord&)>;
  LogScan(const Query& query, Sink sink);
  LogScan(const LogScan&) = delete;  // the searchers point into the object's own text
  LogScan& operator=(const LogScan&) = delete;
  void Feed(std::string_view block);
  // The end of the log: a last line without its newline was cut short by a crash and is never taken.
  void End();
  // Lines looked at that are not records, and a torn last line.
  std::size_t Skipped() const { return skipped_; }
  // Lines longer than kMaxLineBytes, passed over without being kept, so that a file with no newline (or
  // a device) cannot take the memory.
  std::size_t TooLong() const { return tooLong_; }
  static constexpr std::size_t kMaxLineBytes = 1 << 20;

 private:
  bool MayMatch(std::string_view line) const;
  void Line(std::string_view line);

  Query query_;
  Sink sink_;
  std::string serialText_;  // the serial as a line writes it, quotes and key included
  std::boyer_moore_horspool_searcher<std::string::const_iterator> serialSearch_;
  std::boyer_moore_horspool_searcher<std::string_view::const_iterator> writtenSearch_;
  std::string partial_;  // a line begun in one block and ended in a later one
  bool overlong_ = false;  // the line being read is past kMaxLineBytes: its bytes are dropped up to its end
  ServiceRecord record_;
  std::size_t skipped_ = 0;
  std::size_t tooLong_ = 0;
};

// The records of a log's text that match, as LogScan finds them.
LogRead ReadMatching(std::string_view text, const Query& query);

// The records as an operator reads them (one aligned line each) or as CSV with a header row; the Append
// forms add one record's line. A CSV cell that a spreadsheet would take for a formula (one beginning with
// =, +, -, @, a tab or a CR) starts with a ' so that it stays text.
void AppendTableLine(std::string& out, const ServiceRecord& record);
std::string CsvHeader();
void AppendCsvLine(std::string& out, const ServiceRecord& record);
std::string TableText(const std::vector<ServiceRecord>& records);
std::string CsvText(const std::vector<ServiceRecord>& records);

// The default log file for a moment: $XDG_STATE_HOME/hlx520/<YYYY-MM>.jsonl, with ~/.local/state standing in
// for an unset XDG_STATE_HOME. `month` is "YYYY-MM"; empty when neither variable is set.
std::string DefaultLogPath(const std::string& month);
// Where records go: --log when given, else HLX520_LOG, else the default; a folder takes one file per month
// as the default does. Empty with --no-log.
std::string LogPathFor(const std::string& option, bool off, const std::string& month);

}  // namespace shop::log
