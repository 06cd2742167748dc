#pragma once
// Runs the hlx520-radio-sim program (or any program that announces itself on its first output line) as a
// child process for tests and benches: standard input from /dev/null, standard output into a pipe whose
// first line is the simulator's terminal path. The child is killed and reaped when the object goes.
// Every descriptor this side holds is close-on-exec, so a second simulator or the updater started
// beside this one inherits none of them and cannot keep this pipe open.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/unique_fd.h"

extern char** environ;

namespace radio_sim {

// How long a simulator may take to announce its terminal, and to end once asked; generous, because a
// loaded machine starts programs slowly and a test must not fail for that.
inline constexpr int kSimStartTimeoutMs = 10000;
inline constexpr int kSimStopTimeoutMs = 10000;

class SimProcess {
 public:
  SimProcess() = default;
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  ~SimProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }

  // Starts program with args; false when it could not be started.
  bool Start(const std::string& program, std::vector<std::string> args) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    platform::UniqueFd readEnd(out[0]);
    platform::UniqueFd writeEnd(out[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the child's standard output only.
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      m_pid = -1;
      return false;
    }
    m_stdout = std::move(readEnd);
    return true;
  }

  // Start, then the terminal path the simulator announces; empty when it did not start, ended first or
  // announced nothing within timeoutMs.
  std::string StartForTerminal(const std::string& program, std::vector<std::string> args,
                               int timeoutMs = kSimStartTimeoutMs) {
    return Start(program, std::move(args)) ? FirstLine(timeoutMs) : std::string();
  }

  // The first line of standard output, or empty if none came in time or the program ended first.
  std::string FirstLine(int timeoutMs = kSimStartTimeoutMs) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_stdout.Valid() && std::chrono::steady_clock::now() < deadline) {
      pollfd pfd{m_stdout.Get(), POLLIN, 0};
      if (::poll(&pfd, 1, 100) <= 0) continue;
      char c;
      if (::read(m_stdout.Get(), &c, 1) != 1) break;
      if (c == '\n') return line;
      line.push_back(c);
    }
    return {};
  }

  void Signal(int sig) {
    if (m_pid > 0) ::kill(m_pid, sig);
  }

  // The exit status (128 + signal when a signal ended it), or -1 when the program did not end in time; it
  // is killed when the object goes then.
  int Wait(int timeoutMs = kSimStopTimeoutMs) {
    if (m_pid <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Lets the program end on its own within graceMs, then asks it to with SIGTERM (the simulator writes its
  // flash and tally on the way out either way); its exit status as Wait gives it.
  int Finish(int graceMs) {
    const int status = Wait(graceMs);
    if (status != -1 || m_pid <= 0) return status;
    Signal(SIGTERM);
    return Wait();
  }

 private:
  pid_t m_pid = -1;
  platform::UniqueFd m_stdout;
};

}  // namespace radio_sim
