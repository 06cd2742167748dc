// hlx520-flash log over a service log of many records (100,000 unless told): writes the log as a shop would
// have it after years of writes, then times the program answering "when was this radio last written"
// (--serial), "which radios failed since this day" (--failed --since) and the whole log as CSV.
// Usage: hlx520-log-bench [RECORDS]
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "shop/log/service_log.h"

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

double Run(const std::string& args, const std::string& log) {
  const std::string command = std::string(HLX520_FLASH_PATH) + " log --log " + log + " " + args + " > /dev/null";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // 1 is a query that matched nothing, as with few records.
  if (status != 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 1)) std::fprintf(stderr, "log-bench: '%s' ended with %d\n", command.c_str(), status);
  return seconds;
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
  const std::filesystem::path log = std::filesystem::path(folder) / "service.jsonl";
  {
    std::ofstream out(log, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < records; ++i) out << shop::log::ToLine(Record(i));
  }
  const auto size = std::filesystem::file_size(log);
  std::printf("service log: %d records, %.1f MiB\n", records, static_cast<double>(size) / (1024.0 * 1024.0));
  const struct {
    const char* what;
    std::string args;
  } queries[] = {
      {"one radio (--serial)", "--serial 520000012345"},
      {"failed since a day (--failed --since)", "--failed --since 2026-06-01"},
      {"every record as CSV (--csv)", "--csv"},
  };
  for (const auto& q : queries) std::printf("%-40s %6.3f s\n", q.what, Run(q.args, log.string()));
  std::filesystem::remove_all(folder);
  return 0;
}
