#include "shop/log/log_options.h"

#include "shop/log/log_file.h"

namespace shop::log {

std::string LogPathOf(const LogOptions& options) { return LogPathFor(options.file, options.off, UtcMonth()); }

bool AppendToLog(const LogOptions& options, ServiceRecord record, std::string& warning) {
  const LogPlace place = LogPlaceFor(options.file, options.off);
  if (place.file.empty() && place.folder.empty()) return true;
  record.time = UtcNow();
  record.host = HostName();
  record.user = UserName();
  if (record.workOrder.empty()) record.workOrder = options.workOrder;
  // The month of the record's own time, so that a record made at midnight goes with its time.
  const FileUse use = place.file.empty() ? FileUse::kOwn : FileUse::kShared;
  const std::string path =
      use == FileUse::kShared ? place.file : WriterFile(place.folder, record.time.substr(0, 7), record.host, record.user);
  return AppendComposed(path, use, [&record](std::optional<std::string_view> tail, bool fromStart) {
    return ChainedLine(record, tail, fromStart);
  }, warning);
}

}  // namespace shop::log
