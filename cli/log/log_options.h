// The service log as the writing commands use it: --log FILE, --no-log, and a record appended at the end of
// every write. A log that cannot be written is a warning on standard error, never a different exit status:
// the radio was written or not whatever the log says.
#pragma once
#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "cli/log/service_log.h"
#include "firmware/firmware_record.h"

namespace cli::log {

struct LogOptions {
  std::string file;
  bool off = false;
};
void AddLogOptions(CLI::App& command, LogOptions& options);

// The SHA-256 of the flash the image fills (0x000000 to 0x01FFFF, 0xFF where no record writes): the same for
// an S-record and an Intel HEX file of one release, and what `sha256sum` gives for its binary.
std::string ImageSha256(const firmware::RecordList& low, const firmware::RecordList& mid,
                        const firmware::RecordList& high);

// Stamps the record with the time, host and user, and appends it where the options say.
void AppendToLog(const LogOptions& options, ServiceRecord record);

}  // namespace cli::log
