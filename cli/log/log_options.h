// The service log's options of the writing commands (--log FILE, --no-log), and a record kept with its
// warning on standard error when it cannot be.
#pragma once
#include <CLI/CLI.hpp>

#include "cli/shop_names.h"
#include "shop/log/log_options.h"

namespace cli::log {

void AddLogOptions(CLI::App& command, LogOptions& options);

// Appends the record where the options say; a record that cannot be kept is a warning on standard error.
void AppendToLog(const LogOptions& options, const ServiceRecord& record);

}  // namespace cli::log
