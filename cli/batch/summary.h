// The end of a batch: the summary table for the operator and the JSON report for production records.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch/record.h"

namespace cli::batch {

// The table (port, device, model, serial, version before -> after, result, exit status, seconds,
// attempts), a line for each port not written saying why, and the count written.
void PrintSummary(std::FILE* out, const std::vector<PortRecord>& records, const std::string& imageVersion);

// text as a JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);
// The report: the image version and its SHA-256 (null for the embedded image), the batch's exit status and
// one object per port.
std::string JsonReport(const std::vector<PortRecord>& records, const std::string& imageVersion, int exitStatus,
                       const std::string& imageSha256 = {});

}  // namespace cli::batch
