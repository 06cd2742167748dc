// hlx520-flash station: a production bench that writes each radio as it is connected, until Ctrl-C. Every
// slot (port) waits for a radio's boot loader to answer a quiet wake-up, writes it without a question,
// records it in the service log, shows PASS or FAIL with the cause, and then waits for a radio with another
// serial; a radio still answering with the serial just handled is not written twice. Each look and each
// write is a child process of its own, as in a batch, so a crash or a hang-up stays in its slot.
#pragma once
#include <chrono>

#include "cli/batch/batch.h"

namespace cli::batch {

struct StationOptions {
  BatchOptions batch;  // ports, image, link settings, --full, --retry, --trace, --quiet, the log
  std::chrono::milliseconds interval{3000};  // between two looks for a radio on an empty slot
};

// Runs until a stop signal; returns 17 then, or a usage or invalid-image status before any port is opened.
int RunStation(const StationOptions& options);

}  // namespace cli::batch
