// hlx520-flash log over a service log of many records (100,000 unless told): writes the log as a shop would
// have it after years of writes, in one file and as 1 and as 20 writers' files a month, then times the
// program answering "when was this radio last written" (--serial) beside grep over the same bytes, the same
// over 20 writers' files beside 1 writer's, "which radios failed since this day" (--failed --since), the
// check of every record (--verify) and the whole log as CSV.
// Usage: hlx520-log-bench [RECORDS]
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "shop/log/service_log.h"
#include "shop/sha256.h"

namespace {

shop::log::ServiceRecord Record(int i) {
  shop::log::ServiceRecord r;
  char text[64];
  std::snprintf(text, sizeof text, "2026-%02d-%02dT%02d:%02d:%02dZ", 1 + i / 9000 % 12, 1 + i / 300 % 28, i / 60 % 24,
                i % 60, i % 60);
  r.time = text;
  r.host = "bench-1";
  r.user = "service";
  r.station = i % 2 ? "bench-1" : "";
  r.slot = "/dev/ttyUSB" + std::to_string(i % 16);
  r.model = "PZR7190E";
  std::snprintf(text, sizeof text, "52%010d", i);
  r.serial = text;
  r.bootId = "HLX520-BOOT-0100";
  r.versionBefore = "E0.90.00";
  r.imageVersion = "E1.00.00";
  r.imageSha256 = "3f0c3c5e8b7a1d2e4f6a8b0c1d2e3f405162738495a6b7c8d9e0f1a2b3c4d5e6";
  r.update = "main";
  const bool failed = i % 50 == 0;
  r.result = failed ? "failed" : "written";
  r.versionAfter = failed ? "" : "E1.00.00";
  r.failureClass = failed ? "transfer" : "";
  r.cause = failed ? "record 300 of 1024 at 0x00D600 refused (NAK)" : "";
  r.exitStatus = failed ? 16 : 0;
  r.seconds = 81.204;
  return r;
}

// The best of a few runs of a shell command, in seconds: the machine's other work only ever adds time.
double Best(const std::string& command) {
  double best = 1e9;
  for (int round = 0; round < 11; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // 1 is a query that matched nothing, as with few records.
    if (status != 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 1)) {
      std::fprintf(stderr, "log-bench: '%s' ended with %d\n", command.c_str(), status);
    }
  }
  return best;
}

// Answers go into a file: grep given /dev/null stops at its first match, which would be no comparison.
std::string g_answer;

double Log(const std::string& args, const std::filesystem::path& log) {
  return Best(std::string(HLX520_FLASH_PATH) + " log --log " + log.string() + " " + args + " > " + g_answer);
}

// The records as writers keep them: each writer's own file of each month, every record chained to the line
// before it in its file.
void WriteFolder(const std::filesystem::path& folder, int records, int writers) {
  std::map<std::string, std::ofstream> files;
  std::map<std::string, std::pair<std::uint64_t, std::string>> chain;  // a file's last seq and line
  for (int i = 0; i < records; ++i) {
    shop::log::ServiceRecord r = Record(i);
    const std::filesystem::path month = folder / r.time.substr(0, 7);
    std::filesystem::create_directories(month);
    const std::string name = (month / ("bench-" + std::to_string(i % writers) + ".service.jsonl")).string();
    auto& [seq, last] = chain[name];
    r.seq = ++seq;
    r.prev = seq == 1 ? "" : shop::Sha256Hex(last);
    std::string line = shop::log::ToLine(r);
    if (!files.count(name)) files[name].open(name, std::ios::binary);
    files[name] << line;
    line.pop_back();
    last = std::move(line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  // A folder of its own, made new, so that no link planted under a fixed name in /tmp is written through.
  std::string folder = (std::filesystem::temp_directory_path() / "hlx520-log-bench.XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    std::perror("log-bench: mkdtemp");
    return 1;
  }
  const std::filesystem::path base(folder);
  g_answer = (base / "answer").string();
  const std::filesystem::path log = base / "service.jsonl";
  {
    std::ofstream out(log, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < records; ++i) out << shop::log::ToLine(Record(i));
  }
  WriteFolder(base / "one", records, 1);
  WriteFolder(base / "twenty", records, 20);
  const auto size = std::filesystem::file_size(log);
  std::printf("service log: %d records, %.1f MiB in one file; and as 1 and as 20 writers' files a month\n", records,
              static_cast<double>(size) / (1024.0 * 1024.0));
  const std::string serial = "520000012345";
  const double grep = Best("grep -F " + serial + " " + log.string() + " > " + g_answer);
  const double bySerial = Log("--serial " + serial, log);
  std::printf("%-46s %6.3f s\n", ("grep " + serial + ", one file").c_str(), grep);
  std::printf("%-46s %6.3f s  %.2f x grep\n", "log --serial, one file", bySerial, bySerial / grep);
  const double one = Log("--serial " + serial, base / "one");
  const double twenty = Log("--serial " + serial, base / "twenty");
  const double grepFolder = Best("grep -rF " + serial + " " + (base / "twenty").string() + " > " + g_answer);
  std::printf("%-46s %6.3f s\n", "log --serial, 1 writer's files a month", one);
  std::printf("%-46s %6.3f s  %.2f x 1 writer's, %.2f x grep -r\n", "log --serial, 20 writers' files a month", twenty,
              twenty / one, twenty / grepFolder);
  std::printf("%-46s %6.3f s\n", "log --failed --since, 20 writers' files", Log("--failed --since 2026-06-01", base / "twenty"));
  std::printf("%-46s %6.3f s\n", "log --verify, 20 writers' files", Log("--verify", base / "twenty"));
  std::printf("%-46s %6.3f s\n", "log --csv, one file", Log("--csv", log));
  std::printf("%-46s %6.3f s\n", "log --csv, 20 writers' files (merged by time)", Log("--csv", base / "twenty"));
  std::filesystem::remove_all(folder);
  return 0;
}
