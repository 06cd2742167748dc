/*
 * Ties the log options to the log file: the flags fill a LogOptions, LogPathOf turns it into this
 * run's path, and AppendToLog stamps a record and appends it there.
 */
#include "cli/log/log_options.h"

#include <cstdio>

#include "cli/log/log_file.h"

namespace cli::log {

void AddLogOptions(CLI::App& command, LogOptions& options) {
  command.add_option("--log", options.file,
                     "Append the service record to this file, or to a month's file in this folder (default "
                     "$HLX520_LOG, else $XDG_STATE_HOME/hlx520/)");
  command.add_flag("--no-log", options.off, "Keep no service record of this write");
}

std::string LogPathOf(const LogOptions& options) { return LogPathFor(options.file, options.off, UtcMonth()); }

void AppendToLog(const LogOptions& options, ServiceRecord record) {
  const std::string path = LogPathOf(options);
  if (path.empty()) return;
  // Set on AppendToLog's own copy, so the caller's record stays as it was.
  record.time = UtcNow();
  record.host = HostName();
  record.user = UserName();
  std::string error;
  if (!AppendRecord(path, ToLine(record), error)) std::fprintf(stderr, "hlx520-flash: warning: %s\n", error.c_str());
}

}  // namespace cli::log
