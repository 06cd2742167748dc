// The summary table and the JSON report of a batch.
#include "cli/batch/summary.h"

#include <algorithm>
#include <array>
#include <vector>

#include "build_id.h"
#include "build_settings.h"
#include "cli/shop_names.h"
#include "shop/signal_hook.h"
#include "common/printable.h"
#include "update/write_texts.h"

namespace cli::batch {
namespace {

// Narrower than this, a result says too little to be worth its column; the table drops columns first.
constexpr std::size_t kMinResultWidth = 24;
constexpr std::size_t kMinPortWidth = 12;
constexpr std::size_t kLeastResultWidth = 10;  // on a very narrow terminal, the failure class at least
constexpr std::size_t kLeastCutWidth = 8;      // a column cut to fit keeps this much of its text
constexpr std::size_t kGap = 2;

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

std::string VersionAfter(const PortRecord& r, const std::string& imageVersion) {
  return r.verdict == Verdict::kWritten ? imageVersion : std::string();
}

std::string ExitText(const PortRecord& r) {
  if (r.end.signal != 0) return SignalText(r.end.signal).substr(0, SignalText(r.end.signal).find(' '));
  return r.verdict == Verdict::kRunning ? "-" : std::to_string(r.end.exitStatus);
}

std::string Fixed(double value, int decimals) {
  std::array<char, 32> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
  return buffer.data();
}

enum Column : std::size_t { kPort, kDevice, kModel, kSerial, kVersion, kResult, kExit, kSeconds, kAttempts, kColumns };
using Row = std::array<std::string, kColumns>;

// The result column of the table: the verdict and, for a port not written, its failure class and cause.
std::string ResultCell(const PortRecord& r) {
  switch (r.verdict) {
    case Verdict::kWritten: return "written";
    case Verdict::kRunning: return "-";
    case Verdict::kInterrupted: return "interrupted";
    case Verdict::kFailed: break;
  }
  std::string why = Why(r);
  std::replace(why.begin(), why.end(), '\n', ' ');
  return FailureClass(r) + (why.empty() ? "" : ": " + why);
}

Row RowOf(const PortRecord& r, const std::string& imageVersion) {
  return {r.port,
          OrDash(r.device),
          OrDash(r.radio.model),
          OrDash(r.radio.serial),
          OrDash(r.radio.version) + " -> " + OrDash(VersionAfter(r, imageVersion)),
          ResultCell(r),
          ExitText(r),
          Fixed(r.seconds, 1),
          std::to_string(r.Attempts())};
}

// The head of a text cut to width, marked with "..." when cut.
std::string Head(const std::string& text, std::size_t width) {
  return text.size() <= width ? text : text.substr(0, width - 3) + "...";
}
// The tail: the end of a device path (by-id and by-path names end in what tells cables apart).
std::string Tail(const std::string& text, std::size_t width) {
  return text.size() <= width ? text : "..." + text.substr(text.size() - (width - 3));
}

// Column widths that fit the table into `width`: the device, seconds, attempts, exit status and model
// go in that order while the result would be narrower than its minimum; then long ports and results are
// cut, and the version, serial and port after them where the result's least still does not fit. A width of
// 0 is a column dropped. Only a terminal narrower than about 45 columns still wraps.
std::array<std::size_t, kColumns> FitColumns(const std::vector<Row>& rows, std::size_t width) {
  std::array<std::size_t, kColumns> w{};
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < kColumns; ++c) w[c] = std::max(w[c], row[c].size());
  }
  const auto others = [&w] {
    std::size_t total = 0;
    for (std::size_t c = 0; c < kColumns; ++c) {
      if (c != kResult && w[c] > 0) total += w[c] + kGap;
    }
    return total;
  };
  for (const Column c : {kDevice, kSeconds, kAttempts, kExit, kModel}) {
    if (others() + w[kResult] <= width || others() + kMinResultWidth <= width) break;
    w[c] = 0;
  }
  if (others() + kMinResultWidth > width) {
    const std::size_t excess = others() + kMinResultWidth - width;
    // A port name shorter than the least kept is not widened to it.
    w[kPort] = std::max(std::min(kMinPortWidth, w[kPort]), w[kPort] > excess ? w[kPort] - excess : 0);
  }
  const std::size_t room = width > others() ? width - others() : 0;
  w[kResult] = std::min(w[kResult], std::max(room, kLeastResultWidth));
  // What the least result still leaves too wide comes off the version, the serial and the port, cut.
  std::size_t total = others() + w[kResult];
  for (const Column c : {kVersion, kSerial, kPort}) {
    if (total <= width) break;
    const std::size_t cut = std::min(total - width, w[c] - std::min(w[c], kLeastCutWidth));
    w[c] -= cut;
    total -= cut;
  }
  return w;
}

// The text in lines of at most `width` columns, broken at spaces (a word longer than a line is cut), each
// line after the first indented by two spaces so that it reads as the same port's.
std::vector<std::string> Wrapped(const std::string& text, std::size_t width) {
  const std::string indent(2, ' ');
  std::vector<std::string> lines;
  std::string line;
  bool hasWord = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::size_t word = end - at;
    const std::size_t room = width > line.size() ? width - line.size() : 0;
    if (word + (hasWord ? 1 : 0) <= room) {
      line += (hasWord ? " " : "") + text.substr(at, word);
      hasWord = true;
      at = end + 1;
      continue;
    }
    if (!hasWord) {  // a word wider than a whole line is cut
      const std::size_t part = std::max<std::size_t>(room, 1);
      line += text.substr(at, part);
      at += part;
    }
    lines.push_back(line);
    line = indent;
    hasWord = false;
  }
  if (hasWord) lines.push_back(line);
  return lines;
}

std::string JsonCode(const std::optional<int>& code) { return code ? std::to_string(*code) : "null"; }

// The code's name without the namespace the code happens to live in, so records stay comparable.
std::string JsonCodeName(const std::optional<int>& code) {
  const update::ResultCodeInfo* info = code ? update::FindResultCode(*code) : nullptr;
  if (!info) return "null";
  const std::string_view name = info->name;
  const std::size_t colons = name.rfind("::");
  return JsonString(colons == std::string_view::npos ? name : name.substr(colons + 2));
}

}  // namespace

void PrintSummary(std::FILE* out, const std::vector<PortRecord>& records, const std::string& imageVersion,
                  std::size_t width) {
  const Row header{"port", "device", "model", "serial", "version", "result", "exit", "seconds", "attempts"};
  std::vector<Row> rows{header};
  for (const PortRecord& r : records) rows.push_back(RowOf(r, imageVersion));
  // The cells carry what the radios sent: the terminal gets none of their control characters.
  for (Row& row : rows) {
    for (std::string& cell : row) cell = common::Printable(cell);
  }
  const std::array<std::size_t, kColumns> w = FitColumns(rows, width);
  for (const Row& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < kColumns; ++c) {
      if (w[c] == 0) continue;
      const std::string cell = c == kPort ? Tail(row[c], w[c]) : Head(row[c], w[c]);
      if (!line.empty()) line += std::string(kGap, ' ');
      line += cell + std::string(w[c] - cell.size(), ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::fprintf(out, "%s\n", line.c_str());
  }
  std::size_t written = 0;
  for (const PortRecord& r : records) {
    if (r.verdict == Verdict::kWritten) {
      ++written;
      continue;
    }
    std::string why = Why(r);
    std::replace(why.begin(), why.end(), '\n', ' ');  // one line per port
    const std::string line = r.port + ": " + ResultText(r, std::string::npos) + (why.empty() ? "" : " - ") + why;
    for (const std::string& part : Wrapped(common::Printable(line), width)) std::fprintf(out, "%s\n", part.c_str());
  }
  std::fprintf(out, "%zu of %zu radios written\n", written, records.size());
  std::fflush(out);
}

std::string JsonReport(const std::vector<PortRecord>& records, const std::string& imageVersion, int exitStatus,
                       const std::string& imageSha256) {
  std::string json = "{\n  \"image_version\": " + JsonString(imageVersion) +
                     ",\n  \"image_sha256\": " + JsonStringOrNull(imageSha256) +
                     ",\n  \"updater_version\": " + JsonString(hlx520::build::kProgramVersion) +
                     ",\n  \"build_id\": " + JsonString(hlx520::build::kBuildId) +
                     ",\n  \"exit_status\": " + std::to_string(exitStatus) + ",\n  \"ports\": [";
  for (std::size_t i = 0; i < records.size(); ++i) {
    const PortRecord& r = records[i];
    std::string statuses;
    for (const int s : r.attemptStatuses) statuses += (statuses.empty() ? "" : ", ") + std::to_string(s);
    json += i == 0 ? "\n" : ",\n";
    json += "    {\"port\": " + JsonString(r.port) + ", \"device\": " + JsonString(r.device) +
            ", \"model\": " + JsonString(r.radio.model) + ", \"serial\": " + JsonString(r.radio.serial) +
            ", \"boot_id\": " + JsonString(r.radio.bootId) + ", \"version_before\": " + JsonString(r.radio.version) +
            ", \"version_after\": " + JsonString(VersionAfter(r, imageVersion)) +
            ", \"written\": " + (r.verdict == Verdict::kWritten ? "true" : "false") +
            ", \"interrupted\": " + (r.verdict == Verdict::kInterrupted ? "true" : "false") +
            ", \"result\": " + JsonString(ResultText(r, std::string::npos)) +
            ", \"failure_class\": " + JsonStringOrNull(FailureClass(r)) +
            ", \"write_result_code\": " + JsonCode(WriteResultCode(r)) +
            ", \"write_result_name\": " + JsonCodeName(WriteResultCode(r)) + ", \"cause\": " + JsonString(Why(r)) +
            ", \"exit_status\": " + (r.end.signal != 0 ? "null" : std::to_string(r.end.exitStatus)) +
            ", \"signal\": " + (r.end.signal != 0 ? JsonString(SignalText(r.end.signal)) : "null") +
            ", \"seconds\": " + Fixed(r.seconds, 3) + ", \"attempts\": " + std::to_string(r.Attempts()) +
            ", \"attempt_exit_statuses\": [" + statuses + "], \"cpu_seconds\": " + Fixed(r.cpuSeconds, 3) +
            ", \"peak_memory_kib\": " + std::to_string(r.peakKib) + "}";
  }
  return json + "\n  ]\n}\n";
}

}  // namespace cli::batch
