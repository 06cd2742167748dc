// The service log's lines, read back, queried and shown.
#include "shop/log/service_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <iterator>

#include "shop/json_text.h"
#include "shop/log/flat_json.h"
#include "common/printable.h"

namespace shop::log {
namespace {

// The string fields in the order a line carries them; exit_status, seconds and attempts follow.
struct TextField {
  const char* key;
  std::string ServiceRecord::*member;
};
constexpr TextField kTextFields[] = {
    {"time", &ServiceRecord::time},
    {"host", &ServiceRecord::host},
    {"user", &ServiceRecord::user},
    {"station", &ServiceRecord::station},
    {"slot", &ServiceRecord::slot},
    {"model", &ServiceRecord::model},
    {"serial", &ServiceRecord::serial},
    {"boot_id", &ServiceRecord::bootId},
    {"version_before", &ServiceRecord::versionBefore},
    {"version_after", &ServiceRecord::versionAfter},
    {"image_version", &ServiceRecord::imageVersion},
    {"image_sha256", &ServiceRecord::imageSha256},
    {"updater_version", &ServiceRecord::updaterVersion},
    {"build_id", &ServiceRecord::buildId},
    {"update", &ServiceRecord::update},
    {"result", &ServiceRecord::result},
    {"failure_class", &ServiceRecord::failureClass},
    {"cause", &ServiceRecord::cause},
    {"work_order", &ServiceRecord::workOrder},
};
// Written only when the record has one, so that a log without work orders reads as it always has.
constexpr std::string_view kWorkOrderKey = "work_order";

std::string Fixed3(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string ExitText(const ServiceRecord& r) { return r.exitStatus ? std::to_string(*r.exitStatus) : "-"; }

}  // namespace

std::string ToLine(const ServiceRecord& r) {
  std::string line = "{";
  for (const TextField& f : kTextFields) {
    if (f.key == kWorkOrderKey && (r.*f.member).empty()) continue;
    line += (line.size() > 1 ? ", \"" : "\"") + std::string(f.key) + "\": " + JsonString(r.*f.member);
  }
  line += ", \"exit_status\": " + (r.exitStatus ? std::to_string(*r.exitStatus) : std::string("null"));
  line += ", \"seconds\": " + Fixed3(r.seconds) + ", \"attempts\": " + std::to_string(r.attempts) + "}\n";
  return line;
}

namespace {

// The numbers after the text fields, with the bit each takes in ReadLine's record of the keys seen.
enum NumberField : std::size_t { kExitStatus = std::size(kTextFields), kSeconds, kAttempts, kFieldCount };
constexpr std::string_view kNumberKeys[] = {"exit_status", "seconds", "attempts"};

// The field a key names, or kFieldCount for a key the log does not know (a later version's, passed over).
std::size_t FieldOf(std::string_view key) {
  for (std::size_t i = 0; i < std::size(kTextFields); ++i) {
    if (key == kTextFields[i].key) return i;
  }
  for (std::size_t i = 0; i < std::size(kNumberKeys); ++i) {
    if (key == kNumberKeys[i]) return kExitStatus + i;
  }
  return kFieldCount;
}

// Fields that lines of older versions lack; every other one must be there.
const std::uint32_t kOptionalFields =
    (1u << FieldOf("updater_version")) | (1u << FieldOf("build_id")) | (1u << FieldOf(kWorkOrderKey));

constexpr std::string_view kTimeHead = "{\"time\": \"";
constexpr std::string_view kWritten = "\"result\": \"written\"";

}  // namespace

bool ReadLine(std::string_view line, ServiceRecord& r) {
  FlatReader reader(line);
  std::string_view key;
  FlatValue value;
  std::uint32_t seen = 0;
  r.updaterVersion.clear();
  r.buildId.clear();
  r.workOrder.clear();
  while (reader.Next(key, value)) {
    const std::size_t field = FieldOf(key);
    if (field == kFieldCount) continue;
    const std::uint32_t bit = 1u << field;
    if (seen & bit) return false;  // a key twice is no record
    seen |= bit;
    if (field < kExitStatus) {
      if (value.kind != FlatValue::Kind::kString) return false;
      (r.*kTextFields[field].member).assign(value.text);
      continue;
    }
    if (field == kExitStatus && value.kind == FlatValue::Kind::kNull) {
      r.exitStatus.reset();
      continue;
    }
    if (value.kind != FlatValue::Kind::kNumber) return false;
    if (field == kExitStatus) r.exitStatus = static_cast<int>(value.number);
    if (field == kSeconds) r.seconds = value.number;
    if (field == kAttempts) r.attempts = static_cast<int>(value.number);
  }
  return reader.Ok() && (seen | kOptionalFields) == (1u << kFieldCount) - 1;
}

std::optional<ServiceRecord> FromLine(std::string_view line) {
  ServiceRecord r;
  if (!ReadLine(line, r)) return std::nullopt;
  return r;
}

LogRead ReadRecords(std::string_view text) { return ReadMatching(text, Query{}); }

LogScan::LogScan(const Query& query, Sink sink)
    : query_(query),
      sink_(std::move(sink)),
      serialText_(query.serial.empty() ? "" : "\"serial\": " + JsonString(query.serial) + ","),
      serialSearch_(serialText_.begin(), serialText_.end()),
      writtenSearch_(kWritten.begin(), kWritten.end()) {}

// Every line starts with the time and carries the serial and the result as ToLine writes them, so most
// lines are passed over on a look at their text; a line that does match is still read whole.
bool LogScan::MayMatch(std::string_view line) const {
  if (!query_.since.empty() && line.starts_with(kTimeHead) &&
      line.substr(kTimeHead.size(), query_.since.size()) < query_.since) {
    return false;
  }
  if (!serialText_.empty() && std::search(line.begin(), line.end(), serialSearch_) == line.end()) return false;
  return !query_.failedOnly || std::search(line.begin(), line.end(), writtenSearch_) == line.end();
}

void LogScan::Line(std::string_view line) {
  // A record only ever begins a line: another beginning further on follows a fragment that a writer killed
  // mid-line left without its newline, and the fragment alone is skipped.
  for (std::size_t next; (next = line.find(kTimeHead, 1)) != std::string_view::npos; line.remove_prefix(next)) {
    ++skipped_;
  }
  if (line.empty() || !MayMatch(line)) return;
  if (!ReadLine(line, record_)) {
    ++skipped_;
  } else if (Matches(record_, query_)) {
    sink_(record_);
  }
}

void LogScan::Feed(std::string_view block) {
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    const std::string_view piece = block.substr(0, end);
    // A line past the limit is dropped as it comes, up to its end.
    if (!overlong_ && partial_.size() + piece.size() > kMaxLineBytes) {
      overlong_ = true;
      std::string().swap(partial_);
    }
    if (end == std::string_view::npos) {
      if (!overlong_) partial_.append(piece);
      return;
    }
    if (overlong_) {
      ++tooLong_;
      overlong_ = false;
    } else if (partial_.empty()) {
      Line(piece);
    } else {
      partial_.append(piece);
      Line(partial_);
      partial_.clear();
    }
    block.remove_prefix(end + 1);
  }
}

void LogScan::End() {
  if (overlong_) ++tooLong_;
  if (!partial_.empty()) ++skipped_;
  overlong_ = false;
  partial_.clear();
}

LogRead ReadMatching(std::string_view text, const Query& query) {
  LogRead read;
  LogScan scan(query, [&read](const ServiceRecord& r) { read.records.push_back(r); });
  scan.Feed(text);
  scan.End();
  read.skipped = scan.Skipped();
  read.tooLong = scan.TooLong();
  return read;
}

bool Matches(const ServiceRecord& r, const Query& q) {
  if (!q.serial.empty() && r.serial != q.serial) return false;
  // Times are written in one fixed form, so text order is time order.
  if (!q.since.empty() && r.time < q.since) return false;
  return !q.failedOnly || r.Failed();
}

void AppendTableLine(std::string& out, const ServiceRecord& r) {
  const std::size_t start = out.size();
  // Both arms are views, so neither makes a temporary string that the view would outlive.
  const auto orDash = [](const std::string& text) { return text.empty() ? std::string_view("-") : std::string_view(text); };
  out.append(r.time).append("  ").append(r.slot).append("  ").append(orDash(r.model)).append("  ");
  out.append(orDash(r.serial)).append("  ").append(orDash(r.versionBefore)).append(" -> ");
  out.append(orDash(r.versionAfter)).append("  image ").append(r.imageVersion).append(" ");
  out.append(std::string_view(r.imageSha256).substr(0, 12));
  if (!r.update.empty()) out.append("  ").append(r.update);
  out.append("  ").append(r.result);
  if (r.Failed()) {
    out.append(" (").append(r.failureClass).append(", exit ").append(ExitText(r)).append(")");
    if (!r.cause.empty()) out.append(": ").append(r.cause);
  }
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\n', ' ');
  // A record's bytes reach the terminal without their control characters; the JSON keeps them.
  const std::string shown = common::Printable(std::string_view(out).substr(start));
  out.replace(start, std::string::npos, shown);
  out += '\n';
}

// The columns keep the order scripts know; a later field such as work_order goes after them.
std::string CsvHeader() {
  std::string text;
  for (const TextField& f : kTextFields) {
    if (f.key != kWorkOrderKey) text.append(f.key).append(",");
  }
  return text + "exit_status,seconds,attempts," + std::string(kWorkOrderKey) + "\r\n";
}

void AppendCsvField(std::string& out, const std::string& text) {
  const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
  if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) {
    out.append(text);
  } else {
    out.append(formula ? "\"'" : "\"");
    for (const char c : text) c == '"' ? out.append("\"\"") : out.append(1, c);
    out += '"';
  }
}

void AppendCsvLine(std::string& out, const ServiceRecord& r) {
  for (const TextField& f : kTextFields) {
    if (f.key == kWorkOrderKey) continue;
    AppendCsvField(out, r.*f.member);
    out += ',';
  }
  if (r.exitStatus) out.append(std::to_string(*r.exitStatus));
  out.append(",").append(Fixed3(r.seconds)).append(",").append(std::to_string(r.attempts)).append(",");
  AppendCsvField(out, r.workOrder);
  out.append("\r\n");
}

std::string TableText(const std::vector<ServiceRecord>& records) {
  std::string text;
  for (const ServiceRecord& r : records) AppendTableLine(text, r);
  return text;
}

std::string CsvText(const std::vector<ServiceRecord>& records) {
  std::string text = CsvHeader();
  for (const ServiceRecord& r : records) AppendCsvLine(text, r);
  return text;
}

std::string DefaultLogPath(const std::string& month) {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path dir;
  if (state && *state) {
    dir = state;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dir = std::filesystem::path(home) / ".local" / "state";
  } else if (const char* local = std::getenv("LOCALAPPDATA"); local && *local) {
    dir = local;  // Windows keeps a user's program state here
  } else {
    return {};
  }
  return (dir / "hlx520" / (month + ".jsonl")).string();
}

std::string LogPathFor(const std::string& option, bool off, const std::string& month) {
  if (off) return {};
  std::string chosen = option;
  if (chosen.empty()) {
    const char* env = std::getenv("HLX520_LOG");
    if (env && *env) chosen = env;
  }
  if (chosen.empty()) return DefaultLogPath(month);
  std::error_code ec;
  if (std::filesystem::is_directory(chosen, ec)) return (std::filesystem::path(chosen) / (month + ".jsonl")).string();
  return chosen;
}

}  // namespace shop::log
