// The lines a batch child sends its parent on the report pipe. Each line is a tag and fields separated by
// single spaces; a field escapes '%', spaces and every byte outside printable ASCII as %HH, so a message
// with line breaks stays one line and an empty field is still a field.
//   stage <key> <detail>                       the Write reached a stage
//   radio <model> <serial> <boot-id> <version> <baud>
//   progress <done> <total>                    data bytes acknowledged over the whole job
//   box <caption> <text>                       a message box the Write showed, sent before the Write's next
//                                              event so that the parent tells them in the order they came
//   outcome <result code> <0|1 succeeded> <cause>
//   exit <status>                              the child's exit status, its last line
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/write_observer.h"

namespace shop::batch {

std::string EscapeField(std::string_view text);
// The text of an escaped field; nothing when a '%' is not followed by two uppercase hex digits.
std::optional<std::string> UnescapeField(std::string_view field);

struct ReportLine {
  std::string tag;
  std::vector<std::string> fields;
};

// One line, newline included.
std::string EncodeLine(const ReportLine& line);
// A line without its newline; empty for an empty line or a field that does not unescape.
std::optional<ReportLine> DecodeLine(std::string_view text);

// Stage keys on the pipe; the live view words a stage as the single write does (cli/progress.h).
const char* StageKey(update::Stage stage);
std::optional<update::Stage> StageOfKey(std::string_view key);

// Collects bytes read from a pipe and hands out complete lines.
class LineSplitter {
 public:
  void Append(const char* data, std::size_t size) { pending_.append(data, size); }
  // The next complete line without its newline (LF or CR LF), or nothing until one is complete.
  std::optional<std::string> Next();
  // What is left after the writer closed: a last line without its newline, if any.
  std::optional<std::string> Rest();

 private:
  std::string pending_;
};

}  // namespace shop::batch
