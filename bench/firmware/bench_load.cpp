// Prints how long the updater takes to load the embedded image (unscramble, read, pack, identity, sums)
// and, side by side, how long srec_cat takes to read the same text into binary, with their ratio.
//   bench_firmware_load [runs]      (default 20 runs of each)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "firmware/file_extractor.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// One load as the updater does it at start-up; returns false when the image does not load and check.
bool LoadEmbedded() {
  firmware::CFileExtractor extractor;
  firmware::RecordList mid, high, low;
  char version[8] = {};
  std::uint8_t bootId[16] = {};
  std::uint16_t midSum = 0, lowSum = 0, highSum = 0;
  if (extractor.LoadImage(mid, high, low, "", false) != 0 || extractor.CheckIdentity(high, version) != 0 ||
      extractor.ReadBootId(low, bootId) != 0) {
    return false;
  }
  extractor.AreaSum(mid, midSum, firmware::kMidStart, firmware::kMidEnd);
  extractor.AreaSum(low, lowSum, firmware::kLowStart, firmware::kLowEnd);
  extractor.AreaSum(high, highSum, firmware::kHighStart, firmware::kHighEnd);
  return true;
}

// srec_cat reads the text and writes it as binary; returns its exit status (or -1 when it cannot run).
int RunSrecCat(const std::string& text, bool intel, const std::string& output) {
  std::vector<std::string> args = {"srec_cat", text, intel ? "-Intel" : "-Motorola", "-o", output, "-binary"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "srec_cat", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::string text = HLX520_FIRMWARE_TEXT;
  if (text.empty()) {
    std::printf("no embedded firmware in this build (HLX520_FIRMWARE=NONE)\n");
    return 0;
  }
  std::ifstream in(text, std::ios::binary);
  const char first = static_cast<char>(in.get());
  const bool intel = first == ':';
  const auto size = std::ifstream(text, std::ios::binary | std::ios::ate).tellg();

  std::vector<double> ours, theirs;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    if (!LoadEmbedded()) {
      std::fprintf(stderr, "the embedded image does not load\n");
      return 1;
    }
    ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const std::string output = "/tmp/hlx520_bench_" + std::to_string(::getpid()) + ".bin";
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    if (RunSrecCat(text, intel, output) != 0) {
      std::fprintf(stderr, "srec_cat could not read %s (is the srecord package installed?)\n", text.c_str());
      std::remove(output.c_str());
      return 1;
    }
    theirs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::remove(output.c_str());

  const double a = Median(ours), b = Median(theirs);
  std::printf("firmware text: %s (%lld bytes, %s)\n", text.c_str(), static_cast<long long>(size),
              intel ? "Intel HEX" : "S-record");
  std::printf("runs: %d each, medians\n", runs);
  std::printf("updater load (unscramble, read, pack, identity, sums): %8.3f ms\n", a);
  std::printf("srec_cat read into binary (process included):           %8.3f ms\n", b);
  std::printf("ratio srec_cat / updater: %.1fx %s\n", a > 0 ? b / a : 0.0, a < b ? "(updater faster)" : "(srec_cat faster)");
  return 0;
}
