// hlx520-flash log: the service log's records, filtered: "when was this radio last written, and with what"
// (--serial), "which radios failed today" (--failed --since today: the radios whose latest record is not
// written), whose (--user), where (--station, --slot), as a table or as CSV for a spreadsheet; and whether
// any record was changed, removed or inserted since it was written (--verify).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/shop_names.h"
#include "shop/files.h"
#include "shop/log/log_file.h"
#include "shop/log/log_folder.h"
#include "shop/log/service_log.h"
#include "cli/terminal.h"
#include "cli/usage.h"
#include "common/printable.h"
#include "platform/whole_number.h"

namespace cli {
namespace {

constexpr std::size_t kBlockBytes = 1 << 16;
// More than one writer's records of a month could ever take: a file in a folder larger than this (a sparse
// file another user planted) is passed over rather than read for hours.
constexpr std::uintmax_t kMaxFolderFileBytes = std::uintmax_t{1} << 30;
// The log command's own statuses, as grep has them: nothing matched, or the log cannot be read; and what
// --verify found.
constexpr int kExitNoMatch = 1;
constexpr int kExitLogUnreadable = 21;
constexpr int kExitLogEdited = 22;  // a record was changed, removed or inserted

struct LogCommandOptions {
  std::string file;
  log::Query query;
  bool csv = false;
  bool verify = false;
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
           (o_.slot.empty() || r.slot == o_.slot || r.slotName == o_.slot);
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

// The log's files in the order they are read: the one named, or each month's files of the folder, oldest
// month first: its file in the layout before each writer had one (<YYYY-MM>.jsonl), and every writer's file
// of the month's folder (<YYYY-MM>/<host>.<user>.jsonl), whose records are merged in time order. False when
// the file or the folder named is not there.
using Month = std::vector<std::filesystem::path>;
bool LogFiles(const std::string& option, std::vector<Month>& months, std::string& where) {
  const log::LogPlace place = log::LogPlaceFor(option, false);
  if (!place.file.empty()) {
    months = {{place.file}};
    return true;
  }
  if (place.folder.empty()) {
    where = "$XDG_STATE_HOME/hlx520/";  // neither it nor HOME is set
    return false;
  }
  where = place.folder;
  std::error_code ec;
  if (!std::filesystem::is_directory(place.folder, ec)) return false;
  for (log::LogMonth& month : log::LogMonths(place.folder)) months.push_back(std::move(month.files));
  return true;
}

// Reads one file into the scan; false with the reason when it could not be read.
ReadProblem ReadInto(const std::filesystem::path& path, bool named, log::LogScan& scan, std::string& error) {
  const ReadProblem problem = ReadRegularBlocks(path.string(), named, kBlockBytes, [&scan](std::string_view block) { scan.Feed(block); }, error);
  scan.End();
  return problem;
}

int RunLog(const LogCommandOptions& o) {
  if (!o.query.since.empty() && o.query.since != "today" && !ExistingDate(o.query.since)) {
    std::fprintf(stderr, "hlx520-flash: --since takes a date that exists as YYYY-MM-DD, a UTC time after it, or today\n");
    return kExitUsage;
  }
  if (o.verify && (!o.query.serial.empty() || !o.query.since.empty() || o.query.failedOnly || !o.query.workOrder.empty() || o.csv)) {
    std::fprintf(stderr, "hlx520-flash: --verify checks every record: it takes no --serial, --since, --failed, --work-order or --csv\n");
    return kExitUsage;
  }
  log::Query query = o.query;
  // A radio's later records say whether it was written since, so --failed reads them all.
  query.failedOnly = false;
  if (query.since == "today") query.since = log::UtcNow().substr(0, 10);
  // Compared as text with the records' times, a part of a time reads right without its Z.
  if (query.since.ends_with('Z')) query.since.pop_back();
  std::vector<Month> months;
  std::string folder;
  if (!LogFiles(o.file, months, folder)) {
    std::fprintf(stderr, "hlx520-flash: the service log %s does not exist\n", folder.c_str());
    return kExitLogUnreadable;
  }
  // Records go out as they are found, through a buffer written in large pieces, so a log of any size is
  // answered in the memory of one block and one buffer (and a month's matching records, when several
  // writers' files are merged).
  std::string out = o.csv ? log::CsvHeader() : std::string();
  const auto flush = [&out] {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  };
  std::size_t found = 0;
  Survey survey(o);
  // CSV keeps a record's bytes for a spreadsheet; on a terminal its control characters are shown escaped, as
  // the table's are, so that a field cannot repaint another user's screen.
  const bool csvOnTerminal = o.csv && IsTerminal(stdout);
  std::string csvLine;
  // A table of one radio's records is small: kept until the log is read, it learns its columns in the one
  // read. Any other table, and --failed, learn theirs from a first read of their own.
  const bool oneRead = !o.csv && !o.verify && !o.query.failedOnly && !o.query.serial.empty();
  std::vector<log::ServiceRecord> kept;
  const auto show = [&](const log::ServiceRecord& r) {
    ++found;
    if (oneRead) {
      survey.Take(r);
      kept.push_back(r);
    } else if (csvOnTerminal) {
      csvLine.clear();
      log::AppendCsvLine(csvLine, r);
      out.append(common::Printable(std::string_view(csvLine).substr(0, csvLine.size() - 2))).append("\r\n");
    } else {
      o.csv ? log::AppendCsvLine(out, r) : AppendTableLine(out, r, survey.WhoColumns());
    }
    if (out.size() >= kBlockBytes) flush();
  };
  // Warnings name files of a folder others may share: their names are shown escaped.
  const auto warn = [&flush](const std::string& text) {
    flush();
    std::fflush(stdout);
    std::fprintf(stderr, "hlx520-flash: warning: %s\n", common::Printable(text).c_str());
  };
  // The file named is read through a link the user may have made; in a folder, which others may share,
  // nothing but a regular file of its own is read.
  const bool named = folder.empty();
  bool gapTold = false;
  std::size_t files = 0, unchained = 0, edits = 0;
  // Each file of a folder is read once, whatever its names: a hard link planted under a writer's name
  // would show the records of another file twice.
  std::map<std::pair<unsigned long long, unsigned long long>, std::string> readAs;
  const auto passOver = [&](const std::filesystem::path& path) {
    if (named) return false;
    const FileFacts facts = FactsOf(path.string(), false);
    if (!facts.regular) return false;  // the reader names what it is
    const auto [it, first] = readAs.emplace(std::make_pair(facts.device, facts.inode), path.string());
    if (!first) return warn(path.string() + ": not read: another name of " + it->second + " (a hard link)"), true;
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    if (!ec && bytes > kMaxFolderFileBytes) {
      return warn(path.string() + ": not read: " + std::to_string(bytes) + " bytes, more than any writer's month of records (a sparse file?)"), true;
    }
    return false;
  };
  // The files read, each once; what is passed over is said before anything is shown.
  for (Month& month : months) std::erase_if(month, passOver);
  // What must be known before the first record is shown (each radio's latest record, the users and stations
  // of the records shown) is learnt by a first, silent read; the read below says the files' problems.
  if (!o.verify && !oneRead && (o.query.failedOnly || !o.csv)) {
    for (const Month& month : months) {
      for (const std::filesystem::path& path : month) {
        log::LogScan scan(query, [&survey](const log::ServiceRecord& r) { survey.Take(r); });
        std::string error;
        (void)ReadInto(path, named, scan, error);
      }
    }
    survey.End();
  }
  std::size_t read = 0;
  for (const Month& month : months) {
    // A month of several writers' files: its records are kept and put in time order before they are shown.
    std::vector<log::ServiceRecord> merged;
    const bool merge = month.size() > 1 && !o.verify;
    for (const std::filesystem::path& path : month) {
      log::LogScan scan(query, [&](const log::ServiceRecord& r) {
        if (o.verify) return void(++found);
        if (!survey.Shows(r, read++)) return;
        merge ? merged.push_back(r) : show(r);
      });
      log::ChainCheck chain(o.verify ? log::ChainCheck::Depth::kDigests : log::ChainCheck::Depth::kSequence);
      scan.Check(&chain);
      std::string error;
      const ReadProblem problem = ReadInto(path, named, scan, error);
      if (named && problem != ReadProblem::kNone) {
        flush();
        std::fprintf(stderr, "hlx520-flash: the service log %s %s\n", path.string().c_str(),
                     problem == ReadProblem::kMissing ? "does not exist" : ("cannot be read: " + error).c_str());
        return kExitLogUnreadable;
      }
      if (problem != ReadProblem::kNone) warn(path.string() + ": not read: " + error);
      if (problem == ReadProblem::kNone) ++files;
      if (scan.Skipped() > 0) {
        warn(path.string() + ": " + std::to_string(scan.Skipped()) + " line(s) skipped that are not whole records");
      }
      if (scan.TooLong() > 0) {
        warn(path.string() + ": " + std::to_string(scan.TooLong()) + " line(s) skipped that are too long (over " +
             std::to_string(log::LogScan::kMaxLineBytes >> 20) + " MiB) for a record");
      }
      if (o.verify) {
        for (const log::ChainFinding& f : chain.Findings()) {
          out.append(common::Printable(path.string())).append(":").append(std::to_string(f.line)).append(": ").append(f.what).append("\n");
        }
        edits += chain.Findings().size();
        unchained += chain.Unchained();
      } else if (!gapTold && !chain.Findings().empty()) {
        gapTold = true;
        const log::ChainFinding& f = chain.Findings().front();
        warn(path.string() + ":" + std::to_string(f.line) + ": " + f.what +
             "; records may have been removed or inserted (log --verify names every one)");
      }
    }
    std::stable_sort(merged.begin(), merged.end(), [](const log::ServiceRecord& a, const log::ServiceRecord& b) { return a.time < b.time; });
    for (const log::ServiceRecord& r : merged) show(r);
  }
  if (o.verify) {
    out.append(std::to_string(found)).append(" record(s) in ").append(std::to_string(files)).append(" file(s): ");
    out.append(edits == 0 ? "no record changed, removed or inserted" : std::to_string(edits) + " place(s) changed, removed or inserted");
    if (unchained > 0) out.append("; ").append(std::to_string(unchained)).append(" older record(s) without seq not checked");
    out.append("\n");
    flush();
    return edits == 0 ? kExitOk : kExitLogEdited;
  }
  for (const log::ServiceRecord& r : kept) AppendTableLine(out, r, survey.WhoColumns());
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
  AddOption(*cmd, words::kWorkOrder, options->query.workOrder);
  AddFlag(*cmd, words::kCsv, options->csv);
  AddFlag(*cmd, words::kVerify, options->verify);
  SetExamples(*cmd, {{"hlx520-flash log --serial 520000123456", "when this radio was written, and with what"},
                     {"hlx520-flash log --failed --since today", "the radios that failed today (UTC)"},
                     {"hlx520-flash log --verify --log /srv/shop/hlx520/", "every record of a shared log changed, removed or inserted since it was written"}});
  cmd->callback([options, &status] { status = RunLog(*options); });
}

}  // namespace cli
