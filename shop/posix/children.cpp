#include "shop/batch/children.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/unique_fd.h"

namespace shop::batch {
namespace {

// The descriptor the child reports on, as it is passed to its --report-fd.
constexpr int kChildReportFd = 3;

// Makes fd the descriptor target in a forked child, where only async-signal-safe calls may run.
void PlaceFd(int fd, int target) {
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else {
    ::dup2(fd, target);
  }
}

ChildEvent EventOf(ChildEvent::Kind kind, std::size_t port) {
  ChildEvent event;
  event.kind = kind;
  event.port = port;
  return event;
}

// Reads what the pipe holds into the event; closes the pipe at its end. False when nothing came.
bool ReadSome(platform::UniqueFd& fd, ChildEvent& event) {
  char buffer[4096];
  const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return false;
  if (n <= 0) {
    fd.Reset();
    event.closed = true;
    return true;
  }
  event.data.assign(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

struct Children::Child {
  std::size_t port = 0;
  pid_t pid = -1;
  platform::UniqueFd report;
  platform::UniqueFd output;
};

namespace {
std::string g_startedAs;  // this program's path from argv[0], resolved at start-up
}  // namespace

void NoteProgramPath(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return;
  const std::string name = argv0;
  if (name.find('/') != std::string::npos) {
    if (char* resolved = ::realpath(argv0, nullptr)) {
      g_startedAs = resolved;
      std::free(resolved);
    }
    return;
  }
  // A bare name was found through PATH, as the shell looked it up.
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) {
      if (char* resolved = ::realpath(candidate.c_str(), nullptr)) {
        g_startedAs = resolved;
        std::free(resolved);
      }
      return;
    }
    start = end + 1;
  }
}

std::vector<std::string> ProgramPaths() {
  std::vector<std::string> paths{"/proc/self/exe"};
  if (!g_startedAs.empty()) paths.push_back(g_startedAs);
  return paths;
}

Children::Children(std::vector<std::string> programs) : programs_(std::move(programs)) {}
Children::~Children() = default;

bool Children::Start(std::size_t port, const ArgsForReport& args, std::string& error) {
  auto fail = [&] {
    error = std::strerror(errno);
    return false;
  };
  // Without a process table (no /proc) the program is run from where it was started.
  std::string program;
  std::string tried;
  for (const std::string& candidate : programs_) {
    if (::access(candidate.c_str(), X_OK) == 0) {
      program = candidate;
      break;
    }
    tried += (tried.empty() ? "" : ", ") + candidate + ": " + std::strerror(errno);
  }
  if (program.empty()) {
    error = "this program cannot be run again (" + (tried.empty() ? std::string("no path to it is known") : tried) + ")";
    return false;
  }
  const std::string execFailed = "hlx520-flash: cannot start the write process: " + program + ": ";
  int report[2];
  int output[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail();
  platform::UniqueFd reportRead(report[0]), reportWrite(report[1]);
  if (::pipe2(output, O_CLOEXEC) != 0) return fail();
  platform::UniqueFd outputRead(output[0]), outputWrite(output[1]);
  std::vector<std::string> argv{"hlx520-flash"};
  const std::vector<std::string> rest = args(kChildReportFd);
  argv.insert(argv.end(), rest.begin(), rest.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return fail();
  if (pid == 0) {
    // Its own process group, so that a terminal's Ctrl-C reaches only the parent, which passes it on.
    ::setpgid(0, 0);
    // A child must not outlive a parent that was killed: its radio would go on with nobody to report to.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(kStartFailed);
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull >= 0) PlaceFd(devNull, STDIN_FILENO);
    PlaceFd(outputWrite.Get(), STDOUT_FILENO);
    PlaceFd(outputWrite.Get(), STDERR_FILENO);
    PlaceFd(reportWrite.Get(), kChildReportFd);
    ::execv(program.c_str(), pointers.data());
    // Said on the output pipe, so the parent's summary names the reason.
    const char* reason = ::strerrordesc_np(errno);
    if (reason == nullptr) reason = "unknown error";
    (void)!::write(STDERR_FILENO, execFailed.data(), execFailed.size());
    (void)!::write(STDERR_FILENO, reason, std::strlen(reason));
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::_exit(kStartFailed);
  }
  Child& child = children_.emplace_back();
  child.port = port;
  child.pid = pid;
  child.report = std::move(reportRead);
  child.output = std::move(outputRead);
  return true;
}

bool Children::Wait(std::chrono::milliseconds timeout, int wakeFd, std::vector<ChildEvent>& events) {
  std::vector<pollfd> fds{{wakeFd, POLLIN, 0}};
  for (const Child& c : children_) {
    fds.push_back({c.report.Get(), POLLIN, 0});  // a closed pipe is -1, which poll() skips
    fds.push_back({c.output.Get(), POLLIN, 0});
  }
  if (::poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) < 0 && errno != EINTR) return false;
  std::size_t k = 1;
  for (auto it = children_.begin(); it != children_.end(); k += 2) {
    ChildEvent report = EventOf(ChildEvent::Kind::kReport, it->port);
    if (fds[k].revents != 0 && ReadSome(it->report, report)) events.push_back(std::move(report));
    ChildEvent output = EventOf(ChildEvent::Kind::kOutput, it->port);
    if (fds[k + 1].revents != 0 && ReadSome(it->output, output)) events.push_back(std::move(output));
    if (it->report.Valid() || it->output.Valid()) {
      ++it;
      continue;
    }
    // Both pipes have closed: the child is ending, if it has not already.
    int status = 0;
    rusage usage{};
    pid_t done;
    do {
      done = ::wait4(it->pid, &status, 0, &usage);
    } while (done < 0 && errno == EINTR);
    ChildEvent ended = EventOf(ChildEvent::Kind::kEnded, it->port);
    ended.end = {kStartFailed, 0};
    if (done == it->pid && WIFEXITED(status)) ended.end = {WEXITSTATUS(status), 0};
    if (done == it->pid && WIFSIGNALED(status)) ended.end = {-1, WTERMSIG(status)};
    ended.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    ended.peakKib = usage.ru_maxrss;
    events.push_back(std::move(ended));
    it = children_.erase(it);
  }
  return true;
}

void Children::Signal(int signal) {
  for (const Child& c : children_) ::kill(c.pid, signal);
}

bool Children::Empty() const { return children_.empty(); }

}  // namespace shop::batch
