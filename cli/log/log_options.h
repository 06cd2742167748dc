// The service log as the writing commands use it: --log FILE, --no-log, and a record appended at the end of
// every write. A log that cannot be written is a warning on standard error, never a different exit status:
// the radio was written or not whatever the log says.
#pragma once
#include <CLI/CLI.hpp>
#include <string>

#include "cli/log/service_log.h"

namespace cli::log {

struct LogOptions {
  std::string file;
  bool off = false;
};
void AddLogOptions(CLI::App& command, LogOptions& options);

// The file this run's records go to (see LogPathFor), empty with --no-log; checked as an output before any
// port is opened.
std::string LogPathOf(const LogOptions& options);

// Stamps the record with the time, host and user, and appends it where the options say.
void AppendToLog(const LogOptions& options, ServiceRecord record);

}  // namespace cli::log
