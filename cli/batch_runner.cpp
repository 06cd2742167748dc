// The batch's children: started, read, reaped and retried from one poll() loop.
#include "cli/batch_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <list>
#include <optional>
#include <utility>

#include "platform/posix/unique_fd.h"

namespace cli::batch {
namespace {

// Runs a child process for each port and keeps the records and the view up to date. After starting
// them all, each round polls the stop pipe and two pipes per child, feeds whole lines into the
// records, and reaps a child once both its pipes have closed. Settle ends the attempt and may
// queue the port in again_, which the round starts at its end. A stop signal is passed to the
// children and rules out further retries, but the loop still waits for the children to end.
constexpr int kPollMs = 200;
// The shell's status for a command that cannot be run; it also stands for a failed fork or wait.
constexpr int kExecFailed = 127;

// Global because a signal handler takes no context; only one StopSignals can therefore be active
// at a time.
int g_stopPipe = -1;

// May interrupt code at any point, so it only calls write(), which is async-signal-safe, and puts
// errno back for the code it interrupted. The pipe does not block, so a full one drops the byte
// instead of hanging the handler.
void OnStopSignal(int sig) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t n = ::write(g_stopPipe, &byte, 1);
  errno = saved;
}

// SIGINT, SIGTERM and SIGHUP for the life of the batch: each one becomes a byte on a pipe that the loop
// polls, so the loop, not the handler, passes it on.
class StopSignals {
 public:
  StopSignals() {
    int fds[2];
    // Without a pipe no handler is installed, and the signals keep the action they had.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    read_ = platform::UniqueFd(fds[0]);
    write_ = platform::UniqueFd(fds[1]);
    // Set before the handlers are installed, so the first signal already finds the pipe.
    g_stopPipe = write_.Get();
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &previous_[i]);
  }
  ~StopSignals() {
    if (!write_.Valid()) return;
    // The old actions return before the descriptor is forgotten and closed, so the handler cannot
    // write to a closed pipe.
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    g_stopPipe = -1;
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  int Fd() const { return read_.Get(); }
  // Empties the pipe in order of arrival; the read end does not block, so the loop stops when
  // nothing is left.
  std::vector<int> Take() {
    std::vector<int> signals;
    unsigned char byte = 0;
    while (::read(read_.Get(), &byte, 1) == 1) signals.push_back(byte);
    return signals;
  }

 private:
  static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
  platform::UniqueFd read_;
  platform::UniqueFd write_;
  std::array<struct sigaction, 3> previous_{};
};

// One running attempt, owning the parent's read ends: report carries the encoded report lines,
// output the child's standard output and error together.
struct Child {
  std::size_t port = 0;
  pid_t pid = -1;
  platform::UniqueFd report;
  platform::UniqueFd output;
  LineSplitter reportLines;
  LineSplitter outputLines;
  Clock::time_point start;
};

// Makes fd the descriptor target in a forked child, where only async-signal-safe calls may run.
void PlaceFd(int fd, int target) {
  // dup2() onto the same number does nothing and would leave close-on-exec set, so the flag is
  // cleared by hand; a real dup2() copy has it clear already.
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else {
    ::dup2(fd, target);
  }
}

// Starts one port's child; false with errno set when it cannot be.
bool Spawn(Child& child, const std::vector<std::string>& args) {
  int report[2];
  int output[2];
  // Close-on-exec keeps these ends out of the other ports' children, where an inherited write end
  // would hold back the end of file.
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  platform::UniqueFd reportRead(report[0]), reportWrite(report[1]);
  if (::pipe2(output, O_CLOEXEC) != 0) return false;
  platform::UniqueFd outputRead(output[0]), outputWrite(output[1]);
  // Built before fork(), since the child may not allocate. The pointers lead into these strings,
  // so argv must not change afterwards.
  std::vector<std::string> argv{"hlx520-flash"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  // A process group of its own keeps the terminal's Ctrl-C from the child, which gets the signal
  // from Forward instead.
  if (pid == 0) {
    ::setpgid(0, 0);
    // A child must not outlive a parent that was killed: its radio would go on with nobody to report to.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl() took effect, no death signal would come; the changed
    // parent pid reveals that.
    if (::getppid() != parent) ::_exit(kExecFailed);
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull >= 0) PlaceFd(devNull, STDIN_FILENO);
    PlaceFd(outputWrite.Get(), STDOUT_FILENO);
    PlaceFd(outputWrite.Get(), STDERR_FILENO);
    // Placed last, because it may overwrite the descriptor that the lines above copy from.
    PlaceFd(reportWrite.Get(), kChildReportFd);
    ::execv("/proc/self/exe", pointers.data());
    ::_exit(kExecFailed);
  }
  child.pid = pid;
  // The parent's write ends close on return; left open, they would keep the read ends from ever
  // reaching end of file.
  child.report = std::move(reportRead);
  child.output = std::move(outputRead);
  child.reportLines = {};
  child.outputLines = {};
  child.start = Clock::now();
  return true;
}

class Loop {
 public:
  Loop(std::vector<PortRecord>& records, const ChildArgs& argsOf, int retries, LiveView& view)
      : records_(records), argsOf_(argsOf), retries_(retries), view_(view) {}

  void Run() {
    view_.Begin(records_, Clock::now());
    for (std::size_t i = 0; i < records_.size(); ++i) Start(i);
    while (!children_.empty() || !again_.empty()) Round();
    view_.End(records_, Clock::now());
  }

 private:
  void Start(std::size_t port) {
    StartAttempt(records_[port]);
    view_.AttemptStarted(records_, port, Clock::now());
    Child& child = children_.emplace_back();
    child.port = port;
    if (Spawn(child, argsOf_(records_[port]))) return;
    records_[port].programLine = std::string("cannot start the write process: ") + std::strerror(errno);
    children_.pop_back();
    // A failed start is settled like any ended attempt, with no time used, so the port can still
    // be retried.
    Settle(port, {kExecFailed, 0}, Clock::duration::zero(), rusage{});
  }

  void Round() {
    // Slot 0 is the stop pipe; the child at position n has slots 1 + 2n for its report and 2 + 2n
    // for its output.
    std::vector<pollfd> fds{{stop_.Fd(), POLLIN, 0}};
    for (const Child& c : children_) {
      fds.push_back({c.report.Get(), POLLIN, 0});  // a closed pipe is -1, which poll() skips
      fds.push_back({c.output.Get(), POLLIN, 0});
    }
    // The timeout lets the view tick while the children are silent. An interrupting signal is no
    // failure, as its byte waits on the pipe.
    if (::poll(fds.data(), fds.size(), kPollMs) < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) Forward(stop_.Take());
    std::size_t k = 1;
    // k moves on by two even when Reap erases the child, since fds still holds that child's slots.
    for (auto it = children_.begin(); it != children_.end(); k += 2) {
      // Any event leads to a read, because a hang-up without data must also be read to find the
      // end of the pipe.
      if (fds[k].revents != 0) ReadReport(*it);
      if (fds[k + 1].revents != 0) ReadOutput(*it);
      it = it->report.Valid() || it->output.Valid() ? std::next(it) : Reap(it);
    }
    // A fresh process is a fresh wake-up of the radio.
    for (const std::size_t port : std::exchange(again_, {})) Start(port);
    view_.Tick(records_, Clock::now());
  }

  void Forward(const std::vector<int>& signals) {
    for (const int sig : signals) {
      stopping_ = true;
      // Children in the list have not been waited for, so their pids cannot yet belong to other
      // processes.
      for (const Child& c : children_) ::kill(c.pid, sig);
    }
  }

  // Reads what the pipe holds; closes it at its end.
  static void ReadSome(platform::UniqueFd& fd, LineSplitter& lines) {
    char buffer[4096];
    // One read per round: the pipe blocks, so a second read could stall every port. What is left
    // makes the next poll() return at once.
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return;
    // An error closes the pipe as its end does, so the child can still be reaped.
    if (n <= 0) {
      fd.Reset();
      return;
    }
    lines.Append(buffer, static_cast<std::size_t>(n));
  }

  void ReadReport(Child& c) {
    ReadSome(c.report, c.reportLines);
    const auto now = Clock::now();
    std::optional<std::string> text;
    // Rest() is asked only once the pipe is closed, for a last line without its newline; until
    // then an unfinished line may still grow.
    while ((text = c.reportLines.Next()) || (!c.report.Valid() && (text = c.reportLines.Rest()))) {
      const std::optional<ReportLine> line = DecodeLine(*text);
      if (line && ApplyReport(records_[c.port], *line)) view_.Changed(records_, c.port, now);
    }
  }

  void ReadOutput(Child& c) {
    ReadSome(c.output, c.outputLines);
    const auto now = Clock::now();
    std::optional<std::string> text;
    while ((text = c.outputLines.Next()) || (!c.output.Valid() && (text = c.outputLines.Rest()))) {
      ApplyOutput(records_[c.port], *text);
      view_.Message(records_, c.port, *text, now);
    }
  }

  // Waits for a child whose pipes have both closed, settles its attempt and starts the next one if due.
  std::list<Child>::iterator Reap(std::list<Child>::iterator it) {
    int status = 0;
    rusage usage{};
    pid_t done;
    do {
      // wait4() also returns the CPU time and peak memory of this one child.
      done = ::wait4(it->pid, &status, 0, &usage);
    } while (done < 0 && errno == EINTR);
    // Stands when the wait fails, so the attempt still ends as a failure to run.
    ProcessEnd end{kExecFailed, 0};
    if (done == it->pid && WIFEXITED(status)) end = {WEXITSTATUS(status), 0};
    if (done == it->pid && WIFSIGNALED(status)) end = {-1, WTERMSIG(status)};
    // Copied out because erasing the child destroys it before Settle needs these values.
    const std::size_t port = it->port;
    const Clock::duration took = Clock::now() - it->start;
    it = children_.erase(it);
    Settle(port, end, took, usage);
    return it;
  }

  void Settle(std::size_t port, const ProcessEnd& end, Clock::duration took, const rusage& usage) {
    PortRecord& r = records_[port];
    // The verdict and the seconds must be in the record before AttemptEnded, which prints both.
    EndAttempt(r, end, stopping_);
    r.seconds += std::chrono::duration<double>(took).count();
    // User and system time together: 1 s 500000 µs and 0 s 250000 µs add 1.75.
    r.cpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peakKib = std::max(r.peakKib, usage.ru_maxrss);
    view_.AttemptEnded(records_, port, Clock::now());
    // Queued, not started here: Reap calls this while Round walks children_, and a new child would
    // have no slots in fds.
    if (!stopping_ && ShouldRetry(r, retries_)) again_.push_back(port);
  }

  // Ports are indexes into this vector, so it must not be resized or reordered while the loop
  // runs.
  std::vector<PortRecord>& records_;
  const ChildArgs& argsOf_;
  int retries_;
  LiveView& view_;
  StopSignals stop_;
  std::list<Child> children_;
  std::vector<std::size_t> again_;  // ports to write again once the round is over
  bool stopping_ = false;
};

}  // namespace

// Returns once no child runs and no retry is queued; by then the temporary Loop has put the
// earlier signal actions back.
void RunPorts(std::vector<PortRecord>& records, const ChildArgs& argsOf, int retries, LiveView& view) {
  Loop(records, argsOf, retries, view).Run();
}

}  // namespace cli::batch
