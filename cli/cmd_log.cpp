// hlx520-flash log: the service log's records, filtered: "when was this radio last written, and with what"
// (--serial), "which radios failed today" (--failed --since today), as a table or as CSV for a spreadsheet.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/shop_names.h"
#include "shop/files.h"
#include "shop/log/log_file.h"
#include "shop/log/service_log.h"
#include "cli/usage.h"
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
};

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
  std::size_t found = 0;
  log::LogScan::Sink sink = [&](const log::ServiceRecord& r) {
    ++found;
    o.csv ? log::AppendCsvLine(out, r) : log::AppendTableLine(out, r);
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
  AddFlag(*cmd, words::kFailed, options->query.failedOnly);
  AddFlag(*cmd, words::kCsv, options->csv);
  SetExamples(*cmd, {{"hlx520-flash log --serial 520000123456", "when this radio was written, and with what"},
                     {"hlx520-flash log --failed --since today", "the radios that failed today (UTC)"},
                     {"hlx520-flash log --csv --log /srv/shop/hlx520/", "every record of a shared log, for a spreadsheet"}});
  cmd->callback([options, &status] { status = RunLog(*options); });
}

}  // namespace cli
