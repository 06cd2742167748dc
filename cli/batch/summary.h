// The end of a batch: the summary table for the operator and the JSON report for production records.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/shop_names.h"
#include "shop/batch/record.h"
#include "shop/json_text.h"

namespace cli::batch {

// The table (port, device, model, serial, version before -> after, result, exit status, seconds,
// attempts) fitted to `width` columns, a line for each port not written saying why, and the count written.
// The result column gives a failed port's failure class and cause; the JSON report keeps every column whole.
void PrintSummary(std::FILE* out, const std::vector<PortRecord>& records, const std::string& imageVersion,
                  std::size_t width = 80);

using cli::JsonString;
// The report: the image version and its SHA-256 (null only when none is given), the batch's exit status and
// one object per port.
std::string JsonReport(const std::vector<PortRecord>& records, const std::string& imageVersion, int exitStatus,
                       const std::string& imageSha256 = {});

}  // namespace cli::batch
