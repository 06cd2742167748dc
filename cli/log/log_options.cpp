#include "cli/log/log_options.h"

#include <cstdio>
#include <vector>

#include "cli/log/log_file.h"
#include "cli/log/sha256.h"

namespace cli::log {

void AddLogOptions(CLI::App& command, LogOptions& options) {
  command.add_option("--log", options.file,
                     "Append the service record to this file, or to a month's file in this folder (default "
                     "$HLX520_LOG, else $XDG_STATE_HOME/hlx520/)");
  command.add_flag("--no-log", options.off, "Keep no service record of this write");
}

std::string ImageSha256(const firmware::RecordList& low, const firmware::RecordList& mid,
                        const firmware::RecordList& high) {
  std::vector<std::uint8_t> flash(static_cast<std::size_t>(firmware::kHighEnd) + 1, 0xFF);
  for (const firmware::RecordList* area : {&low, &mid, &high}) {
    for (const firmware::FirmwareRecord& r : *area) {
      for (std::int32_t k = 0; k < r.count; ++k) {
        const auto at = static_cast<std::size_t>(r.address + k);
        if (at < flash.size()) flash[at] = firmware::DecodeByte(&r.data[2 * k]);
      }
    }
  }
  return Sha256Hex(flash);
}

void AppendToLog(const LogOptions& options, ServiceRecord record) {
  const std::string path = LogPathFor(options.file, options.off, UtcMonth());
  if (path.empty()) return;
  record.time = UtcNow();
  record.host = HostName();
  record.user = UserName();
  std::string error;
  if (!AppendRecord(path, ToLine(record), error)) std::fprintf(stderr, "hlx520-flash: warning: %s\n", error.c_str());
}

}  // namespace cli::log
