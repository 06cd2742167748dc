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
  std::string workOrder;  // carried by every record that has none of its own
};

// The file this run's records go to (see LogPathFor), empty with --no-log; checked before any port is
// opened only for being the firmware file or a port.
std::string LogPathOf(const LogOptions& options);

// Stamps the record with the time, host, user and its place in the file (seq and prev), and appends it where
// the options say: a log folder's records go to this writer's own file of the record's month. False with the
// warning's text when it could not be kept.
bool AppendToLog(const LogOptions& options, ServiceRecord record, std::string& warning);

}  // namespace shop::log
