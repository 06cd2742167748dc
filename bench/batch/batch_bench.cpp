// hlx520-flash write on several simulated radios at once, each simulator keeping a real 19200-baud line's
// timing: the batch's wall time over the wall time of one radio written alone (the single-port write), the
// processor time per radio (the batch's parent and children together, divided by the radios), and the
// peak memory of one radio's write process.
// Usage: hlx520-batch-bench [--radios 1,4,16] [--unpaced] [--blank] [--flash PATH] [--sim PATH]
//        [--flash-in RAW_IMAGE]
// Each simulator starts with the image in its flash (a main update) unless --blank asks for a full one.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/sim/sim_process.h"
#include "tests/support/spawn_program.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  std::vector<int> radios{1, 4, 16};
  bool paced = true;
  bool blank = false;
  std::string flash = HLX520_FLASH_PATH;
  std::string sim = HLX520_RADIO_SIM_PATH;
  std::string flashIn = HLX520_SAMPLE_BINARY;
};

struct Figures {
  bool ran = false;
  int radios = 0;
  int written = 0;
  int status = -1;
  double wallSeconds = 0;
  double cpuSeconds = 0;        // the updater's processes: the batch's parent and all its children
  long largestKib = 0;          // the largest of those processes
  long childPeakKib = 0;        // the largest write child, from the report
};

std::string Read(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// The numbers after every occurrence of key in a JSON text.
std::vector<long> NumbersAfter(const std::string& json, const std::string& key) {
  std::vector<long> numbers;
  for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    numbers.push_back(std::strtol(json.c_str() + at + key.size(), nullptr, 10));
  }
  return numbers;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Runs hlx520-flash write with args, output to files in dir; waits and measures it.
Figures RunFlash(const Settings& s, const std::string& dir, std::vector<std::string> args) {
  Figures f;
  args.insert(args.begin(), "write");
  args.emplace_back("--no-log");  // simulated radios keep no record in the user's service log
  const auto start = Clock::now();
  const pid_t pid = test_support::SpawnProgram(s.flash, args, dir + "/out", dir + "/err");
  if (pid < 0) return f;
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  f.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  f.ran = true;
  f.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  f.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  f.largestKib = usage.ru_maxrss;
  return f;
}

// n radios written by one batch, or one radio by the single-port write when n is 0.
Figures Run(const Settings& s, int n) {
  char pattern[] = "/tmp/hlx520-batch-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return {};
  const std::string dir = pattern;
  std::vector<std::unique_ptr<radio_sim::SimProcess>> sims;
  std::vector<std::string> args;
  for (int i = 0; i < std::max(n, 1); ++i) {
    std::vector<std::string> simArgs;
    if (s.paced) simArgs.emplace_back("--pace");
    if (!s.blank) simArgs.insert(simArgs.end(), {"--flash-in", s.flashIn});
    auto& sim = sims.emplace_back(std::make_unique<radio_sim::SimProcess>());
    const std::string pty = sim->StartForTerminal(s.sim, simArgs);
    if (pty.empty()) {
      std::fprintf(stderr, "cannot start %s\n", s.sim.c_str());
      return {};
    }
    args.insert(args.end(), {"--port", pty});
  }
  args.emplace_back("--yes");
  if (n > 0) args.insert(args.end(), {"--json", dir + "/report.json"});
  Figures f = RunFlash(s, dir, args);
  f.radios = std::max(n, 1);
  if (n == 0) {
    f.written = f.status == 0 ? 1 : 0;
    f.childPeakKib = f.largestKib;
  } else {
    const std::string report = Read(dir + "/report.json");
    f.written = static_cast<int>(Count(report, "\"written\": true"));
    const std::vector<long> peaks = NumbersAfter(report, "\"peak_memory_kib\": ");
    f.childPeakKib = peaks.empty() ? 0 : *std::max_element(peaks.begin(), peaks.end());
  }
  for (const char* name : {"/out", "/err", "/report.json"}) std::remove((dir + name).c_str());
  ::rmdir(dir.c_str());
  return f;
}

bool ParseArgs(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--radios" && hasValue) {
      s.radios.clear();
      std::istringstream list(argv[++i]);
      for (std::string item; std::getline(list, item, ',');) {
        const int n = std::atoi(item.c_str());
        if (n < 1 || n > 64) return false;
        s.radios.push_back(n);
      }
    } else if (arg == "--unpaced") {
      s.paced = false;
    } else if (arg == "--blank") {
      s.blank = true;
    } else if (arg == "--flash" && hasValue) {
      s.flash = argv[++i];
    } else if (arg == "--sim" && hasValue) {
      s.sim = argv[++i];
    } else if (arg == "--flash-in" && hasValue) {
      s.flashIn = argv[++i];
    } else {
      return false;
    }
  }
  return !s.radios.empty();
}

void PrintRow(const char* what, const Figures& f, double oneWall) {
  std::printf("%-18s %6d %8.2f %10.3f %12.3f %14ld %16ld %9d/%d%s\n", what, f.radios, f.wallSeconds,
              oneWall > 0 ? f.wallSeconds / oneWall : 0.0, f.cpuSeconds / f.radios, f.childPeakKib, f.largestKib,
              f.written, f.radios, f.status == 0 ? "" : "  (exit status not 0)");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (!ParseArgs(argc, argv, s)) {
    std::fprintf(stderr,
                 "usage: %s [--radios 1,4,16] [--unpaced] [--blank] [--flash PATH] [--sim PATH] [--flash-in RAW_IMAGE]\n",
                 argv[0]);
    return 2;
  }
  std::printf("%s update, simulators %s; %ld processors, load average %s", s.blank ? "Full" : "Main",
              s.paced ? "paced like 19200-baud lines" : "unpaced", ::sysconf(_SC_NPROCESSORS_ONLN),
              Read("/proc/loadavg").c_str());
  std::printf("%-18s %6s %8s %10s %12s %14s %16s %11s\n", "run", "radios", "wall s", "wall/one", "CPU s/radio",
              "peak KiB/radio", "largest proc KiB", "written");
  const Figures one = Run(s, 0);
  if (!one.ran) return 1;
  PrintRow("one radio alone", one, one.wallSeconds);
  bool ok = one.status == 0;
  for (const int n : s.radios) {
    const Figures batch = Run(s, n);
    if (!batch.ran) return 1;
    PrintRow("batch", batch, one.wallSeconds);
    ok = ok && batch.status == 0;
  }
  return ok ? 0 : 1;
}
