/*
 * Binds the log options to a command and passes records to the shop library; a failed append only
 * prints a warning, and the caller is not told.
 */
#include "cli/log/log_options.h"

#include <cstdio>

#include "cli/usage.h"

namespace cli::log {

void AddLogOptions(CLI::App& command, LogOptions& options) {
  AddOption(command, words::kLog, options.file);
  AddFlag(command, words::kNoLog, options.off);
}

void AppendToLog(const LogOptions& options, const ServiceRecord& record) {
  std::string warning;
  if (!shop::log::AppendToLog(options, record, warning)) {
    std::fprintf(stderr, "hlx520-flash: warning: %s\n", warning.c_str());
  }
}

}  // namespace cli::log
