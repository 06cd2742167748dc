// hlx520-flash write with several --port options: every radio gets its own complete Write at the same
// time, each in a child process of its own, then a summary table, an optional JSON report, and one exit
// status for the batch (0 all written, 17 interrupted with nothing else failed, 18 otherwise).
#pragma once
#include <string>
#include <vector>

#include "cli/batch/record.h"
#include "cli/files.h"
#include "cli/log/log_options.h"

namespace cli::batch {

struct BatchOptions {
  std::vector<std::string> ports;
  std::string file;
  bool useOwnFile = false;
  bool yes = false;
  bool plain = false;
  int stopBits = 2;
  int retries = 0;
  std::string json;
  bool full = false;  // every radio gets the full update
  bool quiet = false;  // the view shows only the ports' messages and ends
  std::string traceDir;  // one trace per port and attempt in this folder
  log::LogOptions log;  // the parent keeps the service record of every port; the children keep none
};

// Several ports, or a retry count or a JSON report asked for, go through the batch; one port without
// them is the single-port write, exactly as it always was.
bool IsBatch(const BatchOptions& options, bool retryGiven, bool jsonGiven);

// Checks the options and the image, writes every port and reports; returns the exit status.
int RunBatch(const BatchOptions& options);

// What a batch or a station settles before any port is opened: the ports, the private copy of the image
// every child writes, its version and its SHA-256 (empty for the embedded image).
struct Prepared {
  BatchOptions options;  // --file names the private copy
  std::vector<PortRecord> records;
  PrivateCopy image;
  std::string imageVersion;
  std::string imageSha256;
};
// 0 when the ports can be written; else the message is printed and the exit status returned (a usage error
// or an invalid image). --yes is the caller's to check.
int Prepare(const BatchOptions& given, Prepared& prepared);
// The arguments of a port's write child.
std::vector<std::string> ChildArgsOf(const BatchOptions& o, const PortRecord& record, int reportFd);

}  // namespace cli::batch
