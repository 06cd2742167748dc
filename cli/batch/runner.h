// The parent of a batch: one child process per port, each running the single-port write and reporting on
// a pipe; the parent multiplexes the pipes, keeps each port's record, writes failed ports again, and passes
// a stop signal on to every child.
//
// Processes rather than threads: the radio link and the dialog are process-wide singletons by design, as
// the single-radio Write is the unit. A process per port runs that Write unchanged, needs no locking, and
// keeps a crash, a hang-up or a stuck line on one port from touching any other.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "cli/batch/record.h"
#include "cli/batch/view.h"

namespace cli::batch {

// The arguments of one port's child after the program name, given the descriptor it will report on.
using ChildArgs = std::function<std::vector<std::string>(const PortRecord&, int reportFd)>;

// Runs every port to its end, retrying as ShouldRetry allows.
// The children run this program again, out of reach of a terminal's Ctrl-C, which reaches only the
// parent; the parent passes each stop signal on once to each child.
void RunPorts(std::vector<PortRecord>& records, const ChildArgs& argsOf, int retries, LiveView& view);

}  // namespace cli::batch
