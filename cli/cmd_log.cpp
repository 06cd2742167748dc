// hlx520-flash log: the service log's records, filtered: "when was this radio last written, and with what"
// (--serial), "which radios failed today" (--failed --since today: the radios whose latest record is not
// written), whose (--user), where (--station, --slot), as a table or as CSV for a spreadsheet.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/shop_names.h"
#include "shop/files.h"
#include "shop/log/log_file.h"
#include "shop/log/service_log.h"
#include "cli/usage.h"
#include "common/printable.h"
#include "platform/whole_number.h"

namespace cli {
namespace {

constexpr std::size_t kBlockBytes = 1 << 20;
// The log command's own statuses, as grep has them: nothing matched, or the log cannot be read.
constexpr int kExitNoMatch = 1;
constexpr int kExitLogUnreadable = 21;

struct LogCommandOptions {
  std::string file;
  log::Query query;
  bool csv = false;
  std::string user;     // only this user's records, when given
  std::string station;  // only this station's
  std::string slot;     // only this slot's
};

constexpr OptionWords kUserWords{"--user", "NAME", "Only the records of this user", "a user's name"};
constexpr OptionWords kStationWords{"--station", "NAME", "Only the records of this station (its host's name)",
                                    "a station's name"};
constexpr OptionWords kSlotWords{"--slot", "PORT", "Only the records of this slot, as the write named its port",
                                 "a slot's name"};
constexpr OptionWords kFailedWords{"--failed", "", "Only radios whose latest record is not written", ""};

// What must be known of the records before the first is shown: each radio's latest record, for --failed,
// and whether the records shown come from more than one user or station, for the table's columns. A first
// read of the log learns it; the second shows the records.
class Survey {
 public:
  explicit Survey(const LogCommandOptions& o) : o_(o) {}

  // Every record the query's serial and date let through, in the order read.
  void Take(const log::ServiceRecord& r) {
    const std::size_t at = taken_++;
    if (!o_.query.failedOnly || r.serial.empty()) {
      if (Chosen(r) && (!o_.query.failedOnly || r.Failed())) Note(r.user, r.station);
      return;
    }
    // Times are written in one fixed form: the later text is the later record, the later line on a tie.
    Latest& latest = latest_[r.serial];
    if (latest.time.empty() || r.time >= latest.time) latest = {r.time, at, r.user, r.station, r.Failed() && Chosen(r)};
  }
  void End() {
    for (const auto& [serial, latest] : latest_) {
      if (latest.shown) Note(latest.user, latest.station);
    }
  }
  // Whether the record read at this place in the same order is shown.
  bool Shows(const log::ServiceRecord& r, std::size_t at) const {
    if (!Chosen(r)) return false;
    if (!o_.query.failedOnly) return true;
    if (!r.Failed()) return false;
    const auto latest = latest_.find(r.serial);
    return r.serial.empty() || (latest != latest_.end() && latest->second.at == at);
  }
  bool WhoColumns() const { return users_.size() > 1 || stations_.size() > 1; }

 private:
  struct Latest {
    std::string time;
    std::size_t at = 0;
    std::string user;
    std::string station;
    bool shown = false;
  };
  bool Chosen(const log::ServiceRecord& r) const {
    return (o_.user.empty() || r.user == o_.user) && (o_.station.empty() || r.station == o_.station) &&
           (o_.slot.empty() || r.slot == o_.slot);
  }
  void Note(const std::string& user, const std::string& station) {
    if (users_.size() < 2) users_.insert(user);
    if (stations_.size() < 2) stations_.insert(station);
  }

  const LogCommandOptions& o_;
  std::size_t taken_ = 0;
  std::map<std::string, Latest> latest_;
  std::set<std::string> users_;
  std::set<std::string> stations_;
};

// A table line with the user and the station after the time, when the records shown have several.
void AppendTableLine(std::string& out, const log::ServiceRecord& r, bool whoColumns) {
  const std::size_t start = out.size();
  log::AppendTableLine(out, r);
  if (!whoColumns) return;
  const std::size_t afterTime = std::min(out.find("  ", start), out.size() - 1);
  const auto orDash = [](const std::string& text) { return text.empty() ? std::string("-") : common::Printable(text); };
  out.insert(afterTime, "  " + orDash(r.user) + "  " + orDash(r.station));
}

bool Digits(const std::string& text, std::size_t at, std::size_t count, int& value) {
  if (text.size() < at + count) return false;
  const std::optional<unsigned> n = platform::WholeNumber(std::string_view(text).substr(at, count));
  if (n) value = static_cast<int>(*n);
  return n.has_value();
}

// A day that exists, as YYYY-MM-DD, followed by nothing or by a UTC time of the day (THH, THH:MM, THH:MM:SS,
// each with a Z or not), as the records begin theirs.
bool ExistingDate(const std::string& since) {
  int year = 0, month = 0, day = 0;
  if (!Digits(since, 0, 4, year) || since.size() < 10 || since[4] != '-' || !Digits(since, 5, 2, month) ||
      since[7] != '-' || !Digits(since, 8, 2, day)) {
    return false;
  }
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return false;
  std::string time = since.substr(10);
  if (time.empty()) return true;
  if (time.back() == 'Z') time.pop_back();
  const int limits[] = {24, 60, 60};
  std::size_t at = 0;
  for (const int limit : limits) {
    int value = 0;
    if (time.size() < at + 3 || time[at] != (at == 0 ? 'T' : ':') || !Digits(time, at + 1, 2, value) || value >= limit) {
      return false;
    }
    at += 3;
    if (time.size() == at) return true;
  }
  return false;
}

// The log files to read: the one named, or every month's file of the folder, oldest first. False when the
// file or the folder named is not there.
bool LogFiles(const std::string& option, std::vector<std::filesystem::path>& files, std::string& where) {
  const std::string one = log::LogPathFor(option, false, "0000-00");
  std::filesystem::path dir = std::filesystem::path(one).parent_path();
  std::error_code ec;
  if (one.empty()) {
    where = "$XDG_STATE_HOME/hlx520/";  // neither it nor HOME is set
    return false;
  }
  if (std::filesystem::path(one).filename() != "0000-00.jsonl") {
    files = {one};
    return true;
  }
  where = dir.string();
  if (!std::filesystem::is_directory(dir, ec)) return false;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".jsonl") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return true;
}

int RunLog(const LogCommandOptions& o) {
  if (!o.query.since.empty() && o.query.since != "today" && !ExistingDate(o.query.since)) {
    std::fprintf(stderr, "hlx520-flash: --since takes a date that exists as YYYY-MM-DD, a UTC time after it, or today\n");
    return kExitUsage;
  }
  log::Query query = o.query;
  // A radio's later records say whether it was written since, so --failed reads them all.
  query.failedOnly = false;
  if (query.since == "today") query.since = log::UtcNow().substr(0, 10);
  // Compared as text with the records' times, a part of a time reads right without its Z.
  if (query.since.ends_with('Z')) query.since.pop_back();
  std::vector<std::filesystem::path> files;
  std::string folder;
  if (!LogFiles(o.file, files, folder)) {
    std::fprintf(stderr, "hlx520-flash: the service log %s does not exist\n", folder.c_str());
    return kExitLogUnreadable;
  }
  // Records go out as they are found, through a buffer written in large pieces, so a log of any size is
  // answered in the memory of one block and one buffer.
  std::string out = o.csv ? log::CsvHeader() : std::string();
  const auto flush = [&out] {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  };
  Survey survey(o);
  if (o.query.failedOnly || !o.csv) {
    for (const std::filesystem::path& path : files) {
      log::LogScan scan(query, [&survey](const log::ServiceRecord& r) { survey.Take(r); });
      std::string error;
      // Problems are said by the read that shows the records.
      (void)ReadRegularBlocks(path.string(), folder.empty(), kBlockBytes,
                              [&scan](std::string_view block) { scan.Feed(block); }, error);
      scan.End();
    }
    survey.End();
  }
  std::size_t found = 0;
  std::size_t read = 0;
  log::LogScan::Sink sink = [&](const log::ServiceRecord& r) {
    if (!survey.Shows(r, read++)) return;
    ++found;
    o.csv ? log::AppendCsvLine(out, r) : AppendTableLine(out, r, survey.WhoColumns());
    if (out.size() >= kBlockBytes) flush();
  };
  const auto warn = [&flush](const std::string& text) {
    flush();
    std::fflush(stdout);
    std::fprintf(stderr, "hlx520-flash: warning: %s\n", text.c_str());
  };
  // The file named is read through a link the user may have made; in a folder, which others may share,
  // nothing but a regular file of its own is read.
  const bool named = folder.empty();
  for (const std::filesystem::path& path : files) {
    log::LogScan scan(query, sink);
    std::string error;
    const ReadProblem problem = ReadRegularBlocks(path.string(), named, kBlockBytes,
                                                  [&scan](std::string_view block) { scan.Feed(block); }, error);
    scan.End();
    if (named && problem != ReadProblem::kNone) {
      flush();
      std::fprintf(stderr, "hlx520-flash: the service log %s %s\n", path.string().c_str(),
                   problem == ReadProblem::kMissing ? "does not exist" : ("cannot be read: " + error).c_str());
      return kExitLogUnreadable;
    }
    if (problem != ReadProblem::kNone) warn(path.string() + ": not read: " + error);
    if (scan.Skipped() > 0) {
      warn(path.string() + ": " + std::to_string(scan.Skipped()) + " line(s) skipped that are not whole records");
    }
    if (scan.TooLong() > 0) {
      warn(path.string() + ": " + std::to_string(scan.TooLong()) + " line(s) skipped that are too long (over " +
           std::to_string(log::LogScan::kMaxLineBytes >> 20) + " MiB) for a record");
    }
  }
  flush();
  return found > 0 ? kExitOk : kExitNoMatch;
}

}  // namespace

void RegisterLog(CLI::App& app, int& status) {
  auto options = std::make_shared<LogCommandOptions>();
  CLI::App* cmd = app.add_subcommand("log", "Show the service log: every radio written, when, with what and how it ended");
  AddOption(*cmd, words::kLog, options->file);
  AddOption(*cmd, words::kSerial, options->query.serial);
  AddOption(*cmd, words::kSince, options->query.since);
  AddFlag(*cmd, kFailedWords, options->query.failedOnly);
  AddOption(*cmd, kUserWords, options->user);
  AddOption(*cmd, kStationWords, options->station);
  AddOption(*cmd, kSlotWords, options->slot);
  AddFlag(*cmd, words::kCsv, options->csv);
  SetExamples(*cmd, {{"hlx520-flash log --serial 520000123456", "when this radio was written, and with what"},
                     {"hlx520-flash log --failed --since today", "the radios that failed today (UTC)"},
                     {"hlx520-flash log --csv --log /srv/shop/hlx520/", "every record of a shared log, for a spreadsheet"}});
  cmd->callback([options, &status] { status = RunLog(*options); });
}

}  // namespace cli
