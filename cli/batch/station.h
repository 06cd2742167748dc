// hlx520-flash station: the shop's station on a terminal, until Ctrl-C. Each slot's line shows what it is
// doing, the slots' messages scroll above them, and the running count is the last line.
#pragma once
#include <chrono>

#include "cli/batch/batch.h"

namespace cli::batch {

struct StationOptions {
  BatchOptions batch;  // ports, image, link settings, --full, --retry, --trace, --quiet, the log
  std::chrono::milliseconds interval{3000};  // between two looks for a radio on an empty slot
  std::string workOrder;                     // carried by every record
};

// Runs until a stop signal; returns 17 then, or a usage or invalid-image status before any port is opened.
int RunStation(const StationOptions& options);

}  // namespace cli::batch
