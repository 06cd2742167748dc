/*
 * Gathers a log folder's .jsonl files by month, both layouts going into one map whose key order
 * becomes the order of the result.
 */
#include "shop/log/log_folder.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace shop::log {
namespace {

bool MonthName(const std::string& name) {
  return name.size() == 7 && name[4] == '-' &&
         std::all_of(name.begin(), name.end(), [](char c) { return c == '-' || std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::vector<LogMonth> LogMonths(const std::filesystem::path& folder) {
  std::error_code ec;
  std::map<std::string, std::vector<std::filesystem::path>> byMonth;
  // A folder that cannot be opened gives an empty range, and so no months.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() == ".jsonl") byMonth[path.stem().string()].push_back(path);
    const std::string name = path.filename().string();
    // is_directory follows a link to its target, so it is the link test that keeps a linked folder
    // out.
    if (!MonthName(name) || entry.is_symlink(ec) || !entry.is_directory(ec)) continue;
    for (const auto& file : std::filesystem::directory_iterator(path, ec)) {
      if (file.path().extension() == ".jsonl") byMonth[name].push_back(file.path());
    }
  }
  std::vector<LogMonth> months;
  for (auto& [month, files] : byMonth) {
    // Directory order is unspecified; paths compare part by part, so 2027-01/a.b.jsonl comes
    // before 2027-01.jsonl.
    std::sort(files.begin(), files.end());
    months.push_back({month, std::move(files)});
  }
  return months;
}

}  // namespace shop::log
