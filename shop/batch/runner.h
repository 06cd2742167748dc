// The parent of a batch or a station: one child process per port, each running the single-port write and
// reporting on a pipe; the parent multiplexes the pipes, keeps each port's record, writes failed ports
// again, and passes a stop signal on to every child.
//
// Processes rather than threads: the radio link and the dialog are process-wide singletons by design, as
// the single-radio Write is the unit. A process per port runs that Write unchanged, needs no locking, and
// keeps a crash, a hang-up or a stuck line on one port from touching any other.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "shop/batch/children.h"
#include "shop/batch/record.h"
#include "shop/batch/events.h"

namespace shop::batch {

// The arguments of one port's child after the program name, given the descriptor it will report on.
using ChildArgs = std::function<std::vector<std::string>(const PortRecord&, int reportFd)>;

// Runs every port to its end, retrying as ShouldRetry allows.
// The children run this program again, out of reach of a terminal's Ctrl-C, which reaches only the
// parent; the parent passes each stop signal on once to each child.
void RunPorts(std::vector<PortRecord>& records, const ChildArgs& argsOf, int retries, Events& events, StopSource& stop);

// The children of every port and what they send, from one loop that waits on them all. A write's child
// reports into its port's record and the events; a probe's child (a station looking for a radio) only leaves
// its printed lines for the caller, and the events say nothing of it.
class ChildLoop {
 public:
  // programs: the paths to try for the children's program (Children's), this program by default.
  ChildLoop(std::vector<PortRecord>& records, Events& events, StopSource& stop,
            std::vector<std::string> programs = ProgramPaths());

  // Starts the port's next write attempt.
  void StartWrite(std::size_t port, const ChildArgs& argsOf);
  // Starts a probe on the port; its lines are kept until the next probe. False, with the reason as its only
  // line, when it could not be started (it will not end then).
  bool StartProbe(std::size_t port, const std::vector<std::string>& args);

  struct Ended {
    std::size_t port = 0;
    bool probe = false;
    ProcessEnd end;
  };
  // Waits up to pause for the children, passes stop signals on and takes what came; the children that ended.
  std::vector<Ended> Round(std::chrono::milliseconds pause);

  // A stop signal came and was passed on to the children.
  bool Stopping() const { return stopping_; }
  bool Idle() const { return children_.Empty(); }
  const std::vector<std::string>& ProbeLines(std::size_t port) const { return probeLines_[port]; }

 private:
  void Forward(const std::vector<int>& signals);
  void ReadReport(const ChildEvent& e);
  void ReadOutput(const ChildEvent& e);
  void Settle(std::size_t port, const ProcessEnd& end, Clock::duration took, double cpuSeconds, long peakKib);

  std::vector<PortRecord>& records_;
  Events& events_;
  StopSource& stop_;
  Children children_;
  std::vector<LineSplitter> reportLines_;
  std::vector<LineSplitter> outputLines_;
  std::vector<Clock::time_point> started_;
  std::vector<bool> probing_;
  std::vector<std::vector<std::string>> probeLines_;
  bool stopping_ = false;
};

}  // namespace shop::batch
