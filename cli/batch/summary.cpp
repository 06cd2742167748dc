// The summary table and the JSON report of a batch.
#include "cli/batch/summary.h"

#include <algorithm>
#include <array>

#include "cli/signal_hook.h"
#include "common/hex_digit.h"
#include "update/write_texts.h"

namespace cli::batch {
namespace {

constexpr std::size_t kResultWidth = 40;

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

using Row = std::array<std::string, 9>;

Row RowOf(const PortRecord& r, const std::string& imageVersion) {
  return {r.port,
          OrDash(r.device),
          OrDash(r.radio.model),
          OrDash(r.radio.serial),
          OrDash(r.radio.version) + " -> " + OrDash(VersionAfter(r, imageVersion)),
          OrDash(ResultText(r, kResultWidth)),
          ExitText(r),
          Fixed(r.seconds, 1),
          std::to_string(r.Attempts())};
}

// Bytes of one UTF-8 sequence starting at s[i], or 0 when none starts there.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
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

void PrintSummary(std::FILE* out, const std::vector<PortRecord>& records, const std::string& imageVersion) {
  const Row header{"port", "device", "model", "serial", "version", "result", "exit", "seconds", "attempts"};
  std::vector<Row> rows{header};
  for (const PortRecord& r : records) rows.push_back(RowOf(r, imageVersion));
  std::array<std::size_t, 9> width{};
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  for (const Row& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) line += std::string(width[c] - row[c].size() + 2, ' ');
    }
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
    std::fprintf(out, "%s: %s%s%s\n", r.port.c_str(), ResultText(r, std::string::npos).c_str(),
                 why.empty() ? "" : " - ", why.c_str());
  }
  std::fprintf(out, "%zu of %zu radios written\n", written, records.size());
  std::fflush(out);
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += common::HexDigitCharLower(c >> 4);
      out += common::HexDigitCharLower(c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const std::size_t length = Utf8Length(text, i); length != 0) {
      out.append(text.substr(i, length));
      i += length - 1;
    } else {
      out += "\\ufffd";
    }
  }
  return out + "\"";
}

std::string JsonReport(const std::vector<PortRecord>& records, const std::string& imageVersion, int exitStatus,
                       const std::string& imageSha256) {
  std::string json = "{\n  \"image_version\": " + JsonString(imageVersion) +
                     ",\n  \"image_sha256\": " + (imageSha256.empty() ? "null" : JsonString(imageSha256)) +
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
            ", \"result_code\": " + JsonCode(r.resultCode) +
            ", \"result_name\": " + JsonCodeName(r.resultCode) + ", \"cause\": " + JsonString(Why(r)) +
            ", \"exit_status\": " + (r.end.signal != 0 ? "null" : std::to_string(r.end.exitStatus)) +
            ", \"signal\": " + (r.end.signal != 0 ? JsonString(SignalText(r.end.signal)) : "null") +
            ", \"seconds\": " + Fixed(r.seconds, 3) + ", \"attempts\": " + std::to_string(r.Attempts()) +
            ", \"attempt_exit_statuses\": [" + statuses + "], \"cpu_seconds\": " + Fixed(r.cpuSeconds, 3) +
            ", \"peak_memory_kib\": " + std::to_string(r.peakKib) + "}";
  }
  return json + "\n  ]\n}\n";
}

}  // namespace cli::batch
