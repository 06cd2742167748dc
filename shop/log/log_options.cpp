#include "shop/log/log_options.h"

#include "shop/log/log_file.h"

namespace shop::log {

std::string LogPathOf(const LogOptions& options) { return LogPathFor(options.file, options.off, UtcMonth()); }

bool AppendToLog(const LogOptions& options, ServiceRecord record, std::string& warning) {
  const std::string path = LogPathOf(options);
  if (path.empty()) return true;
  record.time = UtcNow();
  record.host = HostName();
  record.user = UserName();
  return AppendRecord(path, ToLine(record), warning);
}

}  // namespace shop::log
