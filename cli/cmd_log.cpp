// hlx520-flash log: the service log's records, filtered: "when was this radio last written, and with what"
// (--serial), "which radios failed today" (--failed --since today), as a table or as CSV for a spreadsheet.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "cli/commands.h"
#include "cli/log/log_file.h"
#include "cli/log/service_log.h"
#include "cli/usage.h"

namespace cli {
namespace {

constexpr std::size_t kBlockBytes = 1 << 20;

struct LogCommandOptions {
  std::string file;
  log::Query query;
  bool csv = false;
};

// A date as the records write it, "today" for the day in UTC; nothing for anything else.
std::optional<std::string> SinceText(const std::string& since) {
  if (since.empty()) return since;
  if (since == "today") return log::UtcNow().substr(0, 10);
  const bool dated = since.size() >= 10 && since[4] == '-' && since[7] == '-' &&
                     std::all_of(since.begin(), since.begin() + 4, ::isdigit) && ::isdigit(since[5]) &&
                     ::isdigit(since[6]) && ::isdigit(since[8]) && ::isdigit(since[9]);
  if (!dated) return std::nullopt;
  return since;
}

// The log files to read: the one named, or every month's file of the folder, oldest first.
std::vector<std::filesystem::path> LogFiles(const std::string& option) {
  const std::string one = log::LogPathFor(option, false, "0000-00");
  std::filesystem::path dir = std::filesystem::path(one).parent_path();
  if (std::filesystem::path(one).filename() != "0000-00.jsonl") return {one};
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".jsonl") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

int RunLog(const LogCommandOptions& o) {
  const std::optional<std::string> since = SinceText(o.query.since);
  if (!since) {
    std::fprintf(stderr, "hlx520-flash: --since takes a date as YYYY-MM-DD, a UTC time after it, or today\n");
    return kExitUsage;
  }
  log::Query query = o.query;
  query.since = *since;
  // Records go out as they are found, through a buffer written in large pieces, so a log of any size is
  // answered in the memory of one block and one buffer.
  std::string out = o.csv ? log::CsvHeader() : std::string();
  const auto flush = [&out] {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  };
  log::LogScan::Sink sink = [&](const log::ServiceRecord& r) {
    o.csv ? log::AppendCsvLine(out, r) : log::AppendTableLine(out, r);
    if (out.size() >= kBlockBytes) flush();
  };
  std::vector<char> block(kBlockBytes);
  for (const std::filesystem::path& path : LogFiles(o.file)) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;  // a month without writes has no file
    log::LogScan scan(query, sink);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
      scan.Feed(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
    }
    scan.End();
    if (scan.Skipped() > 0) {
      flush();
      std::fflush(stdout);
      std::fprintf(stderr, "hlx520-flash: warning: %s: %zu line(s) skipped that are not whole records\n",
                   path.string().c_str(), scan.Skipped());
    }
  }
  flush();
  return kExitOk;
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
