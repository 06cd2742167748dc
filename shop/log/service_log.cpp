// The service log's lines, read back, queried and shown.
#include "shop/log/service_log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <iterator>

#include "shop/json_text.h"
#include "shop/log/flat_json.h"
#include "shop/log/log_file.h"
#include "shop/sha256.h"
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
    {"slot_name", &ServiceRecord::slotName},
};
// Fields later versions added: written only when the record has them, so that a log without them reads as it
// always has, and in CSV after the columns scripts read by position.
constexpr std::string_view kLaterKeys[] = {"work_order", "slot_name"};
bool IsLater(std::string_view key) { return std::find(std::begin(kLaterKeys), std::end(kLaterKeys), key) != std::end(kLaterKeys); }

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
    if (IsLater(f.key) && (r.*f.member).empty()) continue;
    line += (line.size() > 1 ? ", \"" : "\"") + std::string(f.key) + "\": " + JsonString(r.*f.member);
  }
  line += ", \"exit_status\": " + (r.exitStatus ? std::to_string(*r.exitStatus) : std::string("null"));
  line += ", \"seconds\": " + Fixed3(r.seconds) + ", \"attempts\": " + std::to_string(r.attempts);
  // Last on the line, so that a reader finds the seq by looking at a line's end only.
  if (r.seq) line += ", \"seq\": " + std::to_string(*r.seq) + ", \"prev\": " + JsonString(r.prev);
  return line + "}\n";
}

namespace {

// The numbers after the text fields, with the bit each takes in ReadLine's record of the keys seen.
// seq and prev, which lines of older versions lack, come last.
enum NumberField : std::size_t { kExitStatus = std::size(kTextFields), kSeconds, kAttempts, kSeq, kPrev, kFieldCount };
constexpr std::string_view kNumberKeys[] = {"exit_status", "seconds", "attempts", "seq", "prev"};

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
const std::uint32_t kOptionalFields = (1u << FieldOf("updater_version")) | (1u << FieldOf("build_id")) |
                                      (1u << FieldOf("work_order")) | (1u << FieldOf("slot_name")) | (1u << kSeq) |
                                      (1u << kPrev);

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
  r.seq.reset();
  r.prev.clear();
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
    if (field == kPrev) {
      if (value.kind != FlatValue::Kind::kString) return false;
      r.prev.assign(value.text);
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
    if (field == kSeq) {
      if (value.number < 1 || value.number > 9007199254740992.0) return false;
      r.seq = static_cast<std::uint64_t>(value.number);
    }
  }
  // A seq and its prev come together or not at all.
  return reader.Ok() && (seen | kOptionalFields) == (1u << kFieldCount) - 1 &&
         ((seen >> kSeq) & 1u) == ((seen >> kPrev) & 1u);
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
      workOrderText_("\"work_order\": " + JsonString(query.workOrder)),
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
  if (query_.failedOnly && std::search(line.begin(), line.end(), writtenSearch_) != line.end()) return false;
  return query_.workOrder.empty() || line.find(workOrderText_) != std::string_view::npos;
}

void LogScan::Line(std::string_view line) {
  if (check_) check_->Line(line);
  Take(line);
}

// A record only ever begins a line: another beginning further on follows a fragment that a writer killed
// mid-line left without its newline, and the fragment alone is skipped. The line from its last beginning.
std::string_view LogScan::SkipFragments(std::string_view line) {
  for (std::size_t next; (next = line.find(kTimeHead, 1)) != std::string_view::npos; line.remove_prefix(next)) {
    ++skipped_;
  }
  return line;
}

void LogScan::Take(std::string_view line) {
  line = SkipFragments(line);
  if (line.empty() || !MayMatch(line)) return;
  if (!ReadLine(line, record_)) {
    ++skipped_;
  } else if (Matches(record_, query_)) {
    sink_(record_);
  }
}

// The whole lines of a block when a serial is asked for. Every line is seen by the check and looked at
// for a fragment glued to a record (a search for one byte), and its serial is looked for where the line
// before had it: the lines of one file share their shape, so most lines are passed over on one comparison,
// as fast as grep passes over them. Only a line that holds the serial is read further.
void LogScan::FeedLines(std::string_view lines) {
  constexpr std::string_view kSerialKey = "\"serial\": \"";
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find('\n', start);
    const std::string_view line = lines.substr(start, end - start);
    start = end + 1;
    if (line.size() > kMaxLineBytes) {
      ++tooLong_;
      if (check_) check_->Line(std::nullopt);
      continue;
    }
    if (check_) check_->Line(line);
    if (line.find('{', 1) != std::string_view::npos) {
      Take(line);  // a fragment and a record on one line, or a stranger: read as one always was
      continue;
    }
    // The key is unique in a line, as a string's quotes are escaped: where it is, the value tells.
    const auto holds = [&line](std::size_t at, std::string_view text) {
      return at <= line.size() && line.substr(at, text.size()) == text;
    };
    if (!holds(serialAt_[0], kSerialKey)) {
      // Lines of two shapes (a station's records among single writes) take turns: the other place first.
      std::swap(serialAt_[0], serialAt_[1]);
      if (!holds(serialAt_[0], kSerialKey)) {
        const std::size_t at = line.find(kSerialKey);
        if (at == std::string_view::npos) continue;  // no record, and no match
        serialAt_[0] = at;
      }
    }
    if (holds(serialAt_[0], serialText_)) Take(line);
  }
}

void LogScan::Feed(std::string_view block) {
  while (!block.empty()) {
    if (!serialText_.empty() && partial_.empty() && !overlong_) {
      const std::size_t last = block.rfind('\n');
      if (last != std::string_view::npos) {
        FeedLines(block.substr(0, last + 1));
        block.remove_prefix(last + 1);
        continue;
      }
    }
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
      if (check_) check_->Line(std::nullopt);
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
  if (!q.workOrder.empty() && r.workOrder != q.workOrder) return false;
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

// The columns keep the order scripts know; the fields later versions added go after them.
std::string CsvHeader() {
  std::string text;
  for (const TextField& f : kTextFields) {
    if (!IsLater(f.key)) text.append(f.key).append(",");
  }
  text += "exit_status,seconds,attempts";
  for (const std::string_view key : kLaterKeys) text.append(",").append(key);
  return text + "\r\n";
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
    if (IsLater(f.key)) continue;
    AppendCsvField(out, r.*f.member);
    out += ',';
  }
  if (r.exitStatus) out.append(std::to_string(*r.exitStatus));
  out.append(",").append(Fixed3(r.seconds)).append(",").append(std::to_string(r.attempts));
  for (const TextField& f : kTextFields) {
    if (!IsLater(f.key)) continue;
    out += ',';
    AppendCsvField(out, r.*f.member);
  }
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

std::string DefaultLogFolder() {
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
  return (dir / "hlx520").string();
}

LogPlace LogPlaceFor(const std::string& option, bool off) {
  if (off) return {};
  std::string chosen = option;
  if (chosen.empty()) {
    const char* env = std::getenv("HLX520_LOG");
    if (env && *env) chosen = env;
  }
  if (chosen.empty()) return {"", DefaultLogFolder()};
  std::error_code ec;
  if (std::filesystem::is_directory(chosen, ec)) return {"", chosen};
  return {chosen, ""};
}

namespace {

std::string NamePart(const std::string& text) {
  std::string part = text.empty() ? "unknown" : text;
  for (char& c : part) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
  }
  if (part.front() == '.') part.front() = '_';  // no hidden file, and never "." or ".."
  return part;
}

}  // namespace

std::string WriterFile(const std::string& folder, const std::string& month, const std::string& host,
                       const std::string& user) {
  return (std::filesystem::path(folder) / month / (NamePart(host) + "." + NamePart(user) + ".jsonl")).string();
}

std::string LogPathFor(const std::string& option, bool off, const std::string& month) {
  const LogPlace place = LogPlaceFor(option, off);
  if (!place.file.empty() || place.folder.empty()) return place.file;
  return WriterFile(place.folder, month, HostName(), UserName());
}

namespace {

// The lines of a tail from the last one back; the first one is dropped when the tail may begin inside it.
std::vector<std::string_view> LinesBack(std::string_view tail, bool fromStart) {
  std::vector<std::string_view> lines;
  if (tail.empty()) return lines;
  if (tail.back() == '\n') tail.remove_suffix(1);
  while (true) {
    const std::size_t cut = tail.rfind('\n');
    if (cut == std::string_view::npos) {
      if (fromStart) lines.push_back(tail);
      return lines;
    }
    lines.push_back(tail.substr(cut + 1));
    tail = tail.substr(0, cut);
  }
}

constexpr std::string_view kSeqKey = ", \"seq\": ";

// The seq at a line's end as ToLine writes it, without reading the rest.
std::optional<std::uint64_t> SeqAtEnd(std::string_view line) {
  // The line ends `, "seq": N, "prev": "<64 hex digits or none>"}`: the prev's key is at one of two places.
  constexpr std::string_view kPrevKey = ", \"prev\": \"";
  constexpr std::size_t kDigest = 64;
  if (!line.starts_with(kTimeHead) || !line.ends_with("\"}")) return std::nullopt;
  std::size_t key = line.size() - 2 - kDigest - kPrevKey.size();
  if (line.size() < 2 + kDigest + kPrevKey.size() || line.substr(key, kPrevKey.size()) != kPrevKey) {
    key = line.size() - 2 - kPrevKey.size();
    if (line.size() < 2 + kPrevKey.size() || line.substr(key, kPrevKey.size()) != kPrevKey) return std::nullopt;
  }
  std::size_t digits = key;
  while (digits > 0 && key - digits < 16 && line[digits - 1] >= '0' && line[digits - 1] <= '9') --digits;
  if (digits == key || digits < kSeqKey.size() || line.substr(digits - kSeqKey.size(), kSeqKey.size()) != kSeqKey) {
    return std::nullopt;
  }
  std::uint64_t seq = 0;
  for (std::size_t i = digits; i < key; ++i) seq = seq * 10 + static_cast<std::uint64_t>(line[i] - '0');
  if (seq == 0) return std::nullopt;
  return seq;
}

}  // namespace

std::optional<std::string> ChainedLine(ServiceRecord record, std::optional<std::string_view> tail, bool fromStart) {
  if (!tail) {
    // A file this writer may not read: the record goes without its place, which --verify then points at.
    record.seq.reset();
    return ToLine(record);
  }
  const std::vector<std::string_view> lines = LinesBack(*tail, fromStart);
  if (lines.empty() && !tail->empty()) return std::nullopt;  // the last line began before the tail
  record.prev = lines.empty() ? std::string() : Sha256Hex(lines.front());
  // The last record with a seq tells the count: a torn line, or a record written without one, does not.
  ServiceRecord last;
  for (const std::string_view line : lines) {
    if (ReadLine(line, last) && last.seq) {
      record.seq = *last.seq + 1;
      return ToLine(record);
    }
  }
  if (!fromStart) return std::nullopt;
  record.seq = 1;
  return ToLine(record);
}

void ChainCheck::Find(std::size_t line, std::string what) {
  if (line == 0) line = 1;
  if (found_.size() < line + 1) found_.resize(line + 1, false);
  if (found_[line]) return;
  found_[line] = true;
  findings_.push_back({line, std::move(what)});
}

void ChainCheck::Line(std::optional<std::string_view> line) {
  const std::size_t number = ++number_;
  if (depth_ == Depth::kSequence) {
    const std::optional<std::uint64_t> seq = line ? SeqAtEnd(*line) : std::nullopt;
    if (!seq) return;
    // A line whose seq does not follow is read whole, which is rare: a fragment glued to another record's
    // end is no record, and tells nothing.
    const std::uint64_t expected = lastSeq_ ? *lastSeq_ + 1 : 1;
    if (*seq == expected || ReadLine(*line, record_)) Chain(number, *seq, {});
    return;
  }
  // A line too long to keep has no digest any record can name.
  const std::string digest = line ? Sha256Hex(*line) : std::string("-");
  bool advance = true;
  bool record = false;
  if (line && ReadLine(*line, record_)) {
    record = true;
    if (record_.seq) {
      advance = Chain(number, *record_.seq, record_.prev);
    } else if (lastSeq_) {
      Find(number, "inserted: a record without seq among records with one");
      advance = false;
    } else {
      ++unchained_;
    }
  }
  if (advance) {
    prevDigest_ = digest;
    prevIsRecord_ = record;
  }
  lineOf_[digest] = number;
}

bool ChainCheck::Chain(std::size_t number, std::uint64_t seq, std::string_view prev) {
  ++chained_;
  const std::uint64_t expected = lastSeq_ ? *lastSeq_ + 1 : 1;
  const std::string after = lastSeq_ ? "seq " + std::to_string(*lastSeq_) : "the file's start";
  const auto removed = [&] {
    const std::uint64_t count = seq - expected;
    Find(number, std::to_string(count) + " record(s) removed before it (seq " + std::to_string(expected) +
                     (count > 1 ? " to " + std::to_string(seq - 1) : "") + ")");
  };
  if (seq < expected) {
    // Its place is taken already: the chain goes on from the record before it.
    Find(number, "inserted: seq " + std::to_string(seq) + " after " + after);
    return false;
  }
  if (depth_ == Depth::kDigests && prev != prevDigest_) {
    const auto earlier = lineOf_.find(std::string(prev));
    if (earlier != lineOf_.end() && earlier->second + 1 < number) {
      for (std::size_t l = earlier->second + 1; l < number; ++l) {
        Find(l, "inserted: the record after it follows line " + std::to_string(earlier->second));
      }
    } else if (seq == expected && number > 1) {
      Find(number - 1, "changed: the next record's prev is not its digest");
    } else if (seq == expected + 1 && number > 1 && !prevIsRecord_) {
      Find(number - 1, "changed: no longer a whole record (seq " + std::to_string(expected) + ")");
    } else if (seq > expected) {
      removed();
    } else {
      Find(number, "changed: its prev names no line before it");  // a first record whose prev was changed
    }
  } else if (seq > expected) {
    removed();
  }
  lastSeq_ = seq;
  return true;
}

}  // namespace shop::log
