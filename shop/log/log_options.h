// The service log as the writing programs use it: the file given, or none, and a record appended at the end
// of every write. A log that cannot be written is a warning, never a different exit status: the radio was
// written or not whatever the log says.
#pragma once
#include <string>

#include "shop/log/service_log.h"

namespace shop::log {

struct LogOptions {
  std::string file;
  bool off = false;
};

// The file this run's records go to (see LogPathFor), empty with --no-log; checked as an output before any
// port is opened.
std::string LogPathOf(const LogOptions& options);

// Stamps the record with the time, host and user, and appends it where the options say; false with the
// warning's text when it could not be kept.
bool AppendToLog(const LogOptions& options, ServiceRecord record, std::string& warning);

}  // namespace shop::log
