// The Write of a main update, timed from "&Write" to its closing box, against hlx520-radio-sim on a
// pseudo-terminal: once with the simulator keeping a real line's timing (how close the Write comes to the
// time the line needs for the bytes it carries), once without (how fast the software side alone goes),
// and for each the processor time of this whole process over the wall time of the Write. With --only
// adapter: a paced full update behind a USB adapter whose latency timer is 16 ms (the default) and 1 ms (what
// the updater's request gives), each as wall time over line time: the Write is stop-and-wait, so every
// exchange can wait out the timer.
// Usage: hlx520-write-bench [--only paced|unpaced|adapter] [--sim PATH] [--flash-in RAW_IMAGE]
// The simulator starts with the raw image in its flash, so its boot identity equals the embedded image's
// and the Write is a main update (the adapter runs start blank: a full update); the start-up port search is
// not timed.
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main_dialog.h"
#include "link/radio_com.h"
#include "platform/port_map.h"
#include "testing/sim/sim_process.h"
#include "ui/console/console_backend.h"
#include "update/flash_commands.h"

namespace {

constexpr int kBenchPort = 250;  // pinned to the simulator's terminal after the port search
using Clock = std::chrono::steady_clock;

struct Settings {
  std::string sim = HLX520_RADIO_SIM_PATH;
  std::string flashIn = HLX520_SAMPLE_BINARY;
  bool paced = true;
  bool unpaced = true;
  bool adapter = false;
};

// One timed Write: paced like a real line or not, from the image in flash (main update) or a blank one
// (full update), behind an adapter's latency timer of latencyMs (0 = none).
struct RunSpec {
  bool pace = true;
  bool fromImage = true;
  unsigned latencyMs = 0;
};

// What the simulator counted on the line, read from its tally file.
struct Tally {
  bool read = false;
  unsigned long long bytesIn = 0;
  unsigned long long bytesOut = 0;
  unsigned long long bytesAtUnknownSpeed = 0;
  double lineSeconds = 0;
};

struct RunFigures {
  bool ok = false;
  bool mainUpdate = false;
  std::string closingBox;
  int records = 0;
  double wallSeconds = 0;
  double cpuSeconds = 0;
  double simCpuSeconds = 0;
  Tally tally;
};

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/hlx520-write-bench-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::remove((path_ + "/tally").c_str());
    ::rmdir(path_.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

double CpuSeconds(int who) {
  rusage ru{};
  ::getrusage(who, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

Tally ReadTally(const std::string& path) {
  Tally tally;
  std::ifstream in(path);
  std::string name;
  long long value = 0;
  int fields = 0;
  while (in >> name >> value) {
    const auto count = static_cast<unsigned long long>(value);
    if (name == "bytes-in") {
      tally.bytesIn = count;
      ++fields;
    } else if (name == "bytes-out") {
      tally.bytesOut = count;
      ++fields;
    } else if (name == "bytes-at-unknown-speed") {
      tally.bytesAtUnknownSpeed = count;
    } else if (name == "line-time-ns") {
      tally.lineSeconds = static_cast<double>(value) / 1e9;
      ++fields;
    }
  }
  tally.read = fields == 3;
  return tally;
}

// Records that go on the line: the main update sends the middle and the high area, the full one the low too.
int RecordsSent(const CZR7081_UpdaterDlg& dlg, bool mainUpdate) {
  std::array<std::uint8_t, update::kMaxDataRecordSize> packet{};
  int n = 0;
  for (const firmware::RecordList* area : {&dlg.m_lowArea, &dlg.m_midArea, &dlg.m_highArea}) {
    if (mainUpdate && area == &dlg.m_lowArea) continue;
    for (const firmware::FirmwareRecord& record : *area) n += update::BuildDataRecord(record, packet) != 0 ? 1 : 0;
  }
  return n;
}

RunFigures RunOnce(const Settings& settings, const RunSpec& spec) {
  RunFigures figures;
  TempDir dir;
  const std::string tallyPath = dir.Path() + "/tally";
  std::vector<std::string> simArgs{"--once", "--tally", tallyPath};
  if (spec.fromImage) simArgs.insert(simArgs.end(), {"--flash-in", settings.flashIn});
  if (spec.pace) simArgs.emplace_back("--pace");
  if (spec.latencyMs != 0) simArgs.insert(simArgs.end(), {"--adapter-latency", std::to_string(spec.latencyMs)});
  radio_sim::SimProcess sim;
  const std::string terminal = dir.Path().empty() ? std::string() : sim.StartForTerminal(settings.sim, simArgs);
  if (terminal.empty()) {
    std::fprintf(stderr, "cannot start %s\n", settings.sim.c_str());
    return figures;
  }

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> quiet(std::fopen("/dev/null", "w"), std::fclose);
  ui::ConsoleBackend console(stdin, quiet ? quiet.get() : stderr);
  ui::ScopedBackend useConsole(console);
  console.SetInteractive(false);
  console.SetProgressDrawing(false);
  console.AnswerConfirmations(ui::IDOK);

  CZR7081_UpdaterDlg dlg;
  update::WriteOutcome outcome;
  const double simCpuBefore = CpuSeconds(RUSAGE_CHILDREN);
  console.QueueAction([&](ui::HWND) {
    platform::PinPort(kBenchPort, terminal);
    radio_link::TheLink().SelectPort(kBenchPort);
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    outcome = dlg.Write();  // what a click on "&Write" runs; it returns after the closing box
    figures.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.cpuSeconds = CpuSeconds(RUSAGE_SELF) - cpuBefore;
  });
  console.QueueAction([&](ui::HWND) { dlg.EndDialog(ui::IDOK); });
  dlg.DoModal();
  ui::WaitForThreads();
  radio_link::TheLink().SetOpen(0);

  // The simulator leaves on its own after the session; it is asked to when it has not within 10 s.
  sim.Finish(10000);
  figures.simCpuSeconds = CpuSeconds(RUSAGE_CHILDREN) - simCpuBefore;
  figures.tally = ReadTally(tallyPath);
  figures.ok = outcome.succeeded;
  figures.mainUpdate = dlg.m_bootIdSame != 0;
  figures.records = RecordsSent(dlg, figures.mainUpdate);
  if (!console.Boxes().empty()) {
    const ui::ShownBox& box = console.Boxes().back();
    figures.closingBox = box.caption + ": " + box.text;
  }
  return figures;
}

void Print(const char* title, const RunFigures& f, bool paced) {
  std::printf("%s\n", title);
  std::printf("  closing box            : %s\n", f.closingBox.empty() ? "(none)" : f.closingBox.c_str());
  std::printf("  update                 : %s\n", f.mainUpdate ? "main (boot identity equal)" : "full (NOT a main update)");
  std::printf("  records sent           : %d\n", f.records);
  std::printf("  wall time of the Write : %.3f s\n", f.wallSeconds);
  if (f.tally.read) {
    std::printf("  bytes to / from radio  : %llu / %llu", f.tally.bytesIn, f.tally.bytesOut);
    if (f.tally.bytesAtUnknownSpeed != 0) std::printf(" (%llu at a non-standard speed)", f.tally.bytesAtUnknownSpeed);
    std::printf("\n  line time of all bytes : %.3f s\n", f.tally.lineSeconds);
    if (paced && f.tally.lineSeconds > 0) {
      std::printf("  wall / line time       : %.4f (%.3f s beyond the line time)\n", f.wallSeconds / f.tally.lineSeconds,
                  f.wallSeconds - f.tally.lineSeconds);
    }
  } else {
    std::printf("  line time              : (the simulator wrote no tally)\n");
  }
  if (f.wallSeconds > 0) {
    std::printf("  records per second     : %.1f\n", f.records / f.wallSeconds);
    std::printf("  CPU / wall (updater)   : %.4f (%.3f s CPU, all threads)\n", f.cpuSeconds / f.wallSeconds,
                f.cpuSeconds);
    std::printf("  CPU / wall (simulator) : %.4f (%.3f s CPU, whole run)\n", f.simCpuSeconds / f.wallSeconds,
                f.simCpuSeconds);
  }
}

bool ParseArgs(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--only" && hasValue) {
      const std::string which = argv[++i];
      if (which != "paced" && which != "unpaced" && which != "adapter") return false;
      s.paced = which == "paced";
      s.unpaced = which == "unpaced";
      s.adapter = which == "adapter";
    } else if (arg == "--sim" && hasValue) {
      s.sim = argv[++i];
    } else if (arg == "--flash-in" && hasValue) {
      s.flashIn = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ParseArgs(argc, argv, settings)) {
    std::fprintf(stderr, "usage: %s [--only paced|unpaced|adapter] [--sim PATH] [--flash-in RAW_IMAGE]\n", argv[0]);
    return 2;
  }
  bool ok = true;
  if (settings.paced) {
    const RunFigures paced = RunOnce(settings, RunSpec{});
    Print("Main update, simulator paced like a real line:", paced, true);
    ok = ok && paced.ok;
  }
  if (settings.unpaced) {
    const RunFigures unpaced = RunOnce(settings, RunSpec{false, true, 0});
    Print("Main update, unpaced (software only):", unpaced, false);
    ok = ok && unpaced.ok;
  }
  if (settings.adapter) {
    for (const unsigned ms : {16u, 1u}) {
      const RunFigures run = RunOnce(settings, RunSpec{true, false, ms});
      const std::string title = "Full update, paced, behind an adapter with --adapter-latency " + std::to_string(ms) + ":";
      Print(title.c_str(), run, true);
      ok = ok && run.ok;
    }
  }
  return ok ? 0 : 1;
}
