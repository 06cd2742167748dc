#include "cli/log/log_options.h"

#include <cstdio>

#include "cli/log/log_file.h"
#include "cli/usage.h"

namespace cli::log {

void AddLogOptions(CLI::App& command, LogOptions& options) {
  AddOption(command, words::kLog, options.file);
  AddFlag(command, words::kNoLog, options.off);
}

std::string LogPathOf(const LogOptions& options) { return LogPathFor(options.file, options.off, UtcMonth()); }

void AppendToLog(const LogOptions& options, ServiceRecord record) {
  const std::string path = LogPathOf(options);
  if (path.empty()) return;
  record.time = UtcNow();
  record.host = HostName();
  record.user = UserName();
  std::string error;
  if (!AppendRecord(path, ToLine(record), error)) std::fprintf(stderr, "hlx520-flash: warning: %s\n", error.c_str());
}

}  // namespace cli::log
