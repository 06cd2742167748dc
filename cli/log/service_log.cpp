// The service log's lines, read back, queried and shown.
#include "cli/log/service_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cli/json_text.h"
#include "cli/log/flat_json.h"

namespace cli::log {
namespace {

// The string fields in the order a line carries them; exit_status, seconds and attempts follow.
struct TextField {
  const char* key;
  std::string ServiceRecord::*member;
};
// ToLine, FromLine and CsvText all walk this table, so a new entry changes the line, the CSV
// columns and what FromLine demands: lines written without the new key would be refused. The time
// must stay first, because ReadMatching looks for it at the head of the line.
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
    {"update", &ServiceRecord::update},
    {"result", &ServiceRecord::result},
    {"failure_class", &ServiceRecord::failureClass},
    {"cause", &ServiceRecord::cause},
};

std::string Fixed3(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// within: 5" whip, black becomes "5"" whip, black".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string ExitText(const ServiceRecord& r) { return r.exitStatus ? std::to_string(*r.exitStatus) : "-"; }

}  // namespace

// The spacing after each colon is part of the format: ReadMatching searches the raw text for it,
// and with other spacing its quick look would pass over records that match.
std::string ToLine(const ServiceRecord& r) {
  std::string line = "{";
  for (const TextField& f : kTextFields) {
    line += (line.size() > 1 ? ", \"" : "\"") + std::string(f.key) + "\": " + JsonString(r.*f.member);
  }
  line += ", \"exit_status\": " + (r.exitStatus ? std::to_string(*r.exitStatus) : std::string("null"));
  line += ", \"seconds\": " + Fixed3(r.seconds) + ", \"attempts\": " + std::to_string(r.attempts) + "}\n";
  return line;
}

std::optional<ServiceRecord> FromLine(std::string_view line) {
  const std::optional<FlatObject> object = ParseFlatObject(line);
  if (!object) return std::nullopt;
  ServiceRecord r;
  for (const TextField& f : kTextFields) {
    const FlatValue* value = object->Find(f.key);
    // Each text field must be there as a string, though it may be empty; keys the table does not
    // know are ignored.
    if (!value || value->kind != FlatValue::Kind::kString) return std::nullopt;
    r.*f.member = value->text;
  }
  const FlatValue* exit = object->Find("exit_status");
  const FlatValue* seconds = object->Find("seconds");
  const FlatValue* attempts = object->Find("attempts");
  if (!exit || !seconds || !attempts || seconds->kind != FlatValue::Kind::kNumber ||
      attempts->kind != FlatValue::Kind::kNumber) {
    return std::nullopt;
  }
  // Null is what ToLine writes when there is no exit status, so it leaves the field untouched; any
  // other kind refuses the line.
  if (exit->kind == FlatValue::Kind::kNumber) {
    r.exitStatus = static_cast<int>(exit->number);
  } else if (exit->kind != FlatValue::Kind::kNull) {
    return std::nullopt;
  }
  r.seconds = seconds->number;
  r.attempts = static_cast<int>(attempts->number);
  return r;
}

LogRead ReadRecords(std::string_view text) { return ReadMatching(text, Query{}); }

// Filters twice: mayMatch rules lines out by their raw text, then FromLine and Matches decide on
// the rest. Lines ruled out early are not parsed, so a damaged one among them is not counted in
// skipped, and that count depends on the query.
LogRead ReadMatching(std::string_view text, const Query& query) {
  // Every line starts with the time and carries the serial and the result as ToLine writes them, so most
  // lines are passed over on a look at their text; a line that does match is still read whole.
  const std::string serial = query.serial.empty() ? "" : "\"serial\": " + JsonString(query.serial) + ",";
  const std::string_view timeHead = "{\"time\": \"";
  const auto mayMatch = [&](std::string_view line) {
    // Compares only as many characters as since has, so a since holding just the day works too. A
    // line with another beginning is left for FromLine to judge.
    if (!query.since.empty() && line.starts_with(timeHead) &&
        line.substr(timeHead.size(), query.since.size()) < query.since) {
      return false;
    }
    // The closing quote and the comma are part of the search text, so serial 12 does not find 123.
    if (!serial.empty() && line.find(serial) == std::string_view::npos) return false;
    return !query.failedOnly || line.find("\"result\": \"written\"") == std::string_view::npos;
  };
  LogRead read;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // A last line without its newline was cut short by a crash: never taken, whatever it holds.
    if (end == std::string_view::npos) {
      ++read.skipped;
      break;
    }
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || !mayMatch(line)) continue;
    if (std::optional<ServiceRecord> record = FromLine(line)) {
      if (Matches(*record, query)) read.records.push_back(std::move(*record));
    } else {
      ++read.skipped;
    }
  }
  return read;
}

// An empty serial or since sets no limit, and a record whose time equals since is kept.
bool Matches(const ServiceRecord& r, const Query& q) {
  if (!q.serial.empty() && r.serial != q.serial) return false;
  // Times are written in one fixed form, so text order is time order.
  if (!q.since.empty() && r.time < q.since) return false;
  return !q.failedOnly || r.Failed();
}

std::string TableText(const std::vector<ServiceRecord>& records) {
  std::string text;
  for (const ServiceRecord& r : records) {
    std::string line = r.time + "  " + r.slot + "  " + (r.model.empty() ? "-" : r.model) + "  " +
                       (r.serial.empty() ? "-" : r.serial) + "  " + (r.versionBefore.empty() ? "-" : r.versionBefore) +
                       " -> " + (r.versionAfter.empty() ? "-" : r.versionAfter) + "  image " + r.imageVersion + " " +
                       r.imageSha256.substr(0, 12) + (r.update.empty() ? "" : "  " + r.update) + "  " + r.result;
    if (r.Failed()) line += " (" + r.failureClass + ", exit " + ExitText(r) + ")" + (r.cause.empty() ? "" : ": " + r.cause);
    // A cause may hold line breaks; as spaces they keep each record on one row.
    std::replace(line.begin(), line.end(), '\n', ' ');
    text += line + "\n";
  }
  return text;
}

// Columns follow the order of the JSON line and rows end in CR LF. A missing exit status is an
// empty cell here, not the null of ToLine or the dash of ExitText.
std::string CsvText(const std::vector<ServiceRecord>& records) {
  std::string text;
  for (const TextField& f : kTextFields) text += std::string(f.key) + ",";
  text += "exit_status,seconds,attempts\r\n";
  for (const ServiceRecord& r : records) {
    for (const TextField& f : kTextFields) text += CsvField(r.*f.member) + ",";
    text += (r.exitStatus ? std::to_string(*r.exitStatus) : std::string()) + "," + Fixed3(r.seconds) + "," +
            std::to_string(r.attempts) + "\r\n";
  }
  return text;
}

// Takes the first of three variables that is set and not empty. With only HOME=/home/op and month
// M the result is /home/op/.local/state/hlx520/M.jsonl; with none of them it is empty. Nothing is
// created here.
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

// The off switch beats everything, then come the option, HLX520_LOG and the default path. An empty
// result means the log is off or no place for it was found.
std::string LogPathFor(const std::string& option, bool off, const std::string& month) {
  if (off) return {};
  std::string chosen = option;
  if (chosen.empty()) {
    const char* env = std::getenv("HLX520_LOG");
    if (env && *env) chosen = env;
  }
  if (chosen.empty()) return DefaultLogPath(month);
  std::error_code ec;
  // A folder gets one file per month. Passing ec keeps a path that cannot be examined from
  // throwing; it is then taken as a file name, like one that does not exist yet.
  if (std::filesystem::is_directory(chosen, ec)) return (std::filesystem::path(chosen) / (month + ".jsonl")).string();
  return chosen;
}

}  // namespace cli::log
