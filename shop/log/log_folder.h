// The files of a service log folder as its readers take them: a month at a time, the earlier layout's
// <YYYY-MM>.jsonl beside each writer's <YYYY-MM>/<host>.<user>.jsonl.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace shop::log {

struct LogMonth {
  std::string month;                         // 2027-01
  std::vector<std::filesystem::path> files;  // in name order
};

// The folder's months in month order; a link planted in place of a month's folder is passed over, as a link
// in a shared folder always is.
std::vector<LogMonth> LogMonths(const std::filesystem::path& folder);

}  // namespace shop::log
