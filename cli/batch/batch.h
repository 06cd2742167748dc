// hlx520-flash write with several --port options: every radio gets its own complete Write at the same
// time, each in a child process of its own, then a summary table, an optional JSON report, and one exit
// status for the batch (0 all written, 17 interrupted with nothing else failed, 18 otherwise).
#pragma once
#include <string>
#include <vector>

#include "cli/shop_names.h"
#include "shop/batch/prepare.h"

namespace cli::batch {

// Several ports, or a retry count or a JSON report asked for, go through the batch; one port without
// them is the single-port write, exactly as it always was.
bool IsBatch(const BatchOptions& options, bool retryGiven, bool jsonGiven);

// Checks the options and the image, writes every port and reports; returns the exit status.
int RunBatch(const BatchOptions& options);

// Prepare with the console's image check: a refusal is printed (a usage error, or the updater's box for an
// invalid image and its cause line) and its exit status returned; 0 when the ports can be written.
int Prepare(const BatchOptions& given, Prepared& prepared);

}  // namespace cli::batch
