// A strict reader of one flat JSON object (strings, numbers, true, false, null; no nesting), enough for a
// service log line and quick enough to read a year of them: anything else, or anything after the object,
// makes the line not a record.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli::log {

struct FlatValue {
  enum class Kind { kNull, kBool, kNumber, kString };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
};

struct FlatObject {
  std::vector<std::pair<std::string, FlatValue>> members;
  const FlatValue* Find(std::string_view key) const;
};

std::optional<FlatObject> ParseFlatObject(std::string_view text);

}  // namespace cli::log
