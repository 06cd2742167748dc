// Figures of hlx520-flash on the serial side, each taken from the program as a child process:
//  - `ports`: processor time (user + system) and wall time of a whole listing, beside `doctor`'s on the same
//    machine, which reads the same device tree once (the listing should stay within twice its time);
//  - `write --port PTY`: time from the start of the program to the first byte of the wake-up on the line,
//    read by this program on the master side of a pseudo-terminal that nothing else answers;
//  - with --write: a whole paced main update against hlx520-radio-sim --pace, its processor and wall time.
// Usage: hlx520-ports-bench [--flash PATH] [--sim PATH] [--flash-in RAW_IMAGE] [--runs N] [--write]
// --flash names another build's program, so that a build from before a change can be measured alike.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

#include "platform/posix/pseudo_terminal.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The pauses before the first wake-up byte that belong to the protocol, not to the program.
constexpr unsigned kOpenSettleMs = 50;
constexpr unsigned kSpeedSettleMs = 100;
constexpr unsigned kProtocolPausesMs = kOpenSettleMs + kSpeedSettleMs;

struct Settings {
  std::string flash = HLX520_FLASH_PATH;
  std::string sim = HLX520_RADIO_SIM_PATH;
  std::string flashIn = HLX520_SAMPLE_BINARY;
  int runs = 5;
  bool write = false;
};

struct ChildFigures {
  bool ok = false;
  int status = -1;
  double cpuSeconds = 0;
  double wallSeconds = 0;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Starts a program with its output and errors thrown away, or on the given descriptor for output.
pid_t Spawn(std::vector<std::string> args, int outFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

ChildFigures Reap(pid_t pid, Clock::time_point start) {
  ChildFigures f;
  int status = 0;
  rusage ru{};
  if (pid <= 0 || ::wait4(pid, &status, 0, &ru) != pid) return f;
  f.wallSeconds = Since(start);
  f.cpuSeconds = Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
  f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  f.ok = true;
  return f;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Medians {
  std::size_t runs = 0;
  double cpu = 0;
  double wall = 0;
};

Medians TimeRuns(const Settings& s, const std::vector<std::string>& args) {
  std::vector<double> cpu, wall;
  for (int i = 0; i < s.runs; ++i) {
    const Clock::time_point start = Clock::now();
    const ChildFigures f = Reap(Spawn(args), start);
    if (!f.ok) continue;
    cpu.push_back(f.cpuSeconds);
    wall.push_back(f.wallSeconds);
  }
  return {cpu.size(), Median(cpu), Median(wall)};
}

void PortsListing(const Settings& s) {
  // A port there is to open and ask, on a machine that may have none of its own: a pseudo-terminal pinned to 3.
  platform::PseudoTerminal pty = platform::OpenPseudoTerminal();
  if (pty.Ok()) ::setenv("HLX520_COM3", pty.slavePath.c_str(), 1);
  const Medians ports = TimeRuns(s, {s.flash, "ports"});
  const Medians doctor = TimeRuns(s, {s.flash, "doctor"});
  ::unsetenv("HLX520_COM3");
  std::printf("hlx520-flash ports (median of %zu runs):\n", ports.runs);
  std::printf("  CPU time               : %.3f s\n", ports.cpu);
  std::printf("  wall time              : %.3f s\n", ports.wall);
  std::printf("hlx520-flash doctor (median of %zu runs):\n", doctor.runs);
  std::printf("  wall time              : %.3f s\n", doctor.wall);
  std::printf("  ports / doctor         : %.2f (wall time; within 2 the listing reads the machine once)\n",
              doctor.wall > 0 ? ports.wall / doctor.wall : 0.0);
}

// Milliseconds from the start of `write --port` to the first byte on the line, or a negative value.
double FirstByteMs(const Settings& s) {
  platform::PseudoTerminal pty = platform::OpenPseudoTerminal();
  if (!pty.Ok()) return -1;
  // Holding the slave side too keeps the master from reporting a hang-up until the program opens it, as
  // the simulator does; the holder of both sides is the line's far end, not another user of the port.
  const platform::UniqueFd slave(::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  const Clock::time_point start = Clock::now();
  const pid_t pid = Spawn({s.flash, "write", "--port", pty.slavePath, "--yes", "--no-log"});
  if (pid <= 0) return -1;
  double ms = -1;
  pollfd p{pty.master.Get(), POLLIN, 0};
  if (::poll(&p, 1, 10000) > 0 && (p.revents & POLLIN) != 0) {
    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return ms;
}

void FirstWakeUpByte(const Settings& s) {
  std::vector<double> ms;
  for (int i = 0; i < s.runs; ++i) {
    if (const double m = FirstByteMs(s); m >= 0) ms.push_back(m);
  }
  std::printf("hlx520-flash write --port PTY (median of %zu runs):\n", ms.size());
  std::printf("  start to first byte    : %.1f ms\n", Median(ms));
  std::printf("  beyond the line pauses : %.1f ms (after the %u ms the protocol waits: %u after open, %u after\n"
              "                           setting the speed)\n",
              Median(ms) - kProtocolPausesMs, kProtocolPausesMs, kOpenSettleMs, kSpeedSettleMs);
}

void PacedWrite(const Settings& s) {
  int out[2];
  if (::pipe(out) != 0) return;
  const pid_t sim = Spawn({s.sim, "--once", "--pace", "--flash-in", s.flashIn}, out[1]);
  ::close(out[1]);
  std::string path;
  char c = 0;
  while (sim > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') path += c;
  ::close(out[0]);
  if (sim <= 0 || path.empty()) {
    std::printf("paced write: the simulator did not start\n");
    return;
  }
  const Clock::time_point start = Clock::now();
  const ChildFigures f = Reap(Spawn({s.flash, "write", "--port", path, "--yes", "--no-log"}), start);
  ::kill(sim, SIGTERM);
  ::waitpid(sim, nullptr, 0);
  std::printf("hlx520-flash write, paced main update against the simulator:\n");
  std::printf("  exit status            : %d\n", f.status);
  std::printf("  wall time              : %.3f s\n", f.wallSeconds);
  std::printf("  CPU time               : %.3f s\n", f.cpuSeconds);
}

bool Parse(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--flash" && hasValue) s.flash = argv[++i];
    else if (a == "--sim" && hasValue) s.sim = argv[++i];
    else if (a == "--flash-in" && hasValue) s.flashIn = argv[++i];
    else if (a == "--runs" && hasValue) s.runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--write") s.write = true;
    else return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (!Parse(argc, argv, s)) {
    std::fprintf(stderr, "usage: hlx520-ports-bench [--flash PATH] [--sim PATH] [--flash-in RAW_IMAGE] [--runs N] [--write]\n");
    return 2;
  }
  std::printf("program: %s\n", s.flash.c_str());
  PortsListing(s);
  FirstWakeUpByte(s);
  if (s.write) PacedWrite(s);
  return 0;
}
