// The batch's child processes as the operating system runs them: each one is this program again with a
// port's arguments, its standard input empty, its standard output and error on one pipe and its report on
// another. One wait watches every pipe and the stop signals' descriptor, so the batch sleeps until
// something happens, and a child is reaped once both its pipes have closed.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "shop/batch/record.h"

namespace shop::batch {

// The exit status of a child that could not be started or waited for, as a shell gives it.
inline constexpr int kStartFailed = 127;

// The arguments after the program name, given the descriptor the child will report on.
using ArgsForReport = std::function<std::vector<std::string>(int reportFd)>;

// What one wait saw, in the order to take it: for each child, its report, its output, its end.
struct ChildEvent {
  enum class Kind { kReport, kOutput, kEnded };
  Kind kind = Kind::kReport;
  std::size_t port = 0;
  std::string data;     // kReport, kOutput: bytes read
  bool closed = false;  // kReport, kOutput: the pipe has ended
  ProcessEnd end;       // kEnded
  double cpuSeconds = 0;
  long peakKib = 0;
};

// Where this program was started from (its argv[0]), kept at start-up: the child runs this program again,
// found through the process table where there is one, else through this path.
void NoteProgramPath(const char* argv0);
// The paths to try for the child's program, in order.
std::vector<std::string> ProgramPaths();

class Children {
 public:
  // programs: the paths to try for the child's program, first one that can be run.
  explicit Children(std::vector<std::string> programs = ProgramPaths());
  ~Children();
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;

  // Starts port's child; false with the reason in error.
  bool Start(std::size_t port, const ArgsForReport& args, std::string& error);
  // Waits up to timeout for a child's pipe or wakeFd to turn readable and hands out what happened; false
  // when the wait itself failed.
  bool Wait(std::chrono::milliseconds timeout, int wakeFd, std::vector<ChildEvent>& events);
  // Sends the signal to every running child.
  void Signal(int signal);
  bool Empty() const;

 private:
  struct Child;
  std::vector<std::string> programs_;
  std::list<Child> children_;
};

}  // namespace shop::batch
