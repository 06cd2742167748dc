// The service log: one JSON line per radio written (single, batch or station), appended and never
// rewritten, so a shop can answer "when was this radio last written, and with what" and "which radios
// failed today". A line is written whole by one write call under an exclusive lock and synced; a reader
// skips a torn line (a writer killed mid-line, a disk that filled) and says so, never failing on it, and
// never lets a torn line take the next record with it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "build_id.h"
#include "build_settings.h"

namespace shop::log {

struct ServiceRecord {
  std::string time;  // UTC, 2026-12-16T14:05:40Z
  std::string host;
  std::string user;
  std::string station;  // the host's name for a station, or empty for a write outside one
  std::string slot;      // the device the port led to (the name as typed when it led to none)
  std::string slotName;  // the port's name as typed, beside it; lines without one read empty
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
  // The record's place in its file: the count of the file's records so far (1 for its first) and the SHA-256
  // of the line before it (empty for a file's first line), so that a record changed, removed or inserted
  // later shows. Lines of older versions have neither.
  std::optional<std::uint64_t> seq;
  std::string prev;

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
  std::string workOrder;  // empty: any
};

// The line to append after a file's tail (its last bytes; fromStart when they are the whole file): the record
// with the seq and prev that follow them, counting a torn last line as a line of its own, as the writer
// ends it with a newline first. Nothing when the tail may be too short to hold the last record with a seq
// (the caller then gives a longer one, as the whole file); no tail (a file this writer may not read) gives
// the record without seq and prev.
std::optional<std::string> ChainedLine(ServiceRecord record, std::optional<std::string_view> tail, bool fromStart);

// What a file's chain of seq and prev says of one line: a record changed, removed before it, or inserted.
struct ChainFinding {
  std::size_t line = 0;  // 1 for the file's first line
  std::string what;      // "changed: the next record's prev is not its digest"
};
// Follows one file's lines in order. At kSequence only the seq at each line's end is looked at, which costs
// next to nothing beside a query; at kDigests every line's SHA-256 is taken too, so that a record changed
// in place shows as well.
class ChainCheck {
 public:
  enum class Depth { kSequence, kDigests };
  explicit ChainCheck(Depth depth) : depth_(depth) {}
  // The file's next line, without its newline; nothing for a line too long to be kept.
  void Line(std::optional<std::string_view> line);
  const std::vector<ChainFinding>& Findings() const { return findings_; }
  std::size_t Chained() const { return chained_; }      // records with a seq
  std::size_t Unchained() const { return unchained_; }  // records without one, before any with one

 private:
  // A record with a seq at the line numbered; false when it is out of place, and the chain goes on from
  // the record before it.
  bool Chain(std::size_t number, std::uint64_t seq, std::string_view prev);
  void Find(std::size_t line, std::string what);

  Depth depth_;
  std::size_t number_ = 0;
  std::optional<std::uint64_t> lastSeq_;
  std::string prevDigest_;  // of the line the next record is to follow, as its prev names it
  bool prevIsRecord_ = false;
  std::unordered_map<std::string, std::size_t> lineOf_;  // each digest's last line, at kDigests
  std::vector<bool> found_;  // the lines already named in a finding
  std::vector<ChainFinding> findings_;
  std::size_t chained_ = 0;
  std::size_t unchained_ = 0;
  ServiceRecord record_;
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
  // Every line fed is handed to the check as well, whether it matches or not.
  void Check(ChainCheck* check) { check_ = check; }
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
  std::string_view SkipFragments(std::string_view line);
  void Take(std::string_view line);
  void FeedLines(std::string_view lines);

  Query query_;
  Sink sink_;
  std::string serialText_;  // the serial as a line writes it, quotes and key included
  std::string workOrderText_;  // the same for the work order
  std::size_t serialAt_[2] = {0, 0};  // where the last lines looked at had their serial, in two shapes
  std::boyer_moore_horspool_searcher<std::string::const_iterator> serialSearch_;
  std::boyer_moore_horspool_searcher<std::string_view::const_iterator> writtenSearch_;
  std::string partial_;  // a line begun in one block and ended in a later one
  bool overlong_ = false;  // the line being read is past kMaxLineBytes: its bytes are dropped up to its end
  ChainCheck* check_ = nullptr;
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

// The default log folder: $XDG_STATE_HOME/hlx520, with ~/.local/state standing in for an unset
// XDG_STATE_HOME; empty when neither variable is set.
std::string DefaultLogFolder();
// Where the log is: --log when given, else HLX520_LOG, else the default folder. A folder (one that exists,
// or the default) keeps one file per writer and month; anything else names one file that every writer
// appends to. Both empty with --no-log, and folder empty too when no default can be found.
struct LogPlace {
  std::string file;
  std::string folder;
};
LogPlace LogPlaceFor(const std::string& option, bool off);
// A writer's file in a log folder: <folder>/<YYYY-MM>/<host>.<user>.jsonl, the host's and the user's names
// with anything but letters, digits, '-', '_' and '.' as '_', so that no name leaves the month's folder.
std::string WriterFile(const std::string& folder, const std::string& month, const std::string& host,
                       const std::string& user);
// Where this writer's records go for a month: the file named, or its own file in the folder. Empty with
// --no-log.
std::string LogPathFor(const std::string& option, bool off, const std::string& month);

}  // namespace shop::log
