/*
 * Breaks system text into lines and fields and keeps what fits the expected form. Most readers
 * pass over a line they cannot use, while the rule parser gives up the whole line at the first
 * malformed key. Its keys go on to ClaimedIds, which reduces them to one vendor and product pair.
 * No state is kept between calls; ParseUdevEntry alone adds to containers its caller owns.
 */
#include "platform/posix/doctor_parsers.h"

#include <cctype>
#include <charconv>
#include <sstream>

#include "platform/whole_number.h"

namespace platform::doctor {
namespace {

// Empty fields are kept, so positions hold: "a::b" gives "a", "" and "b". Empty text gives one
// empty part, so the result has at least one element and callers may take f[0] unchecked.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines = Split(text, '\n');
  // A final newline leaves one empty part behind it, which is not a line; blank lines before it
  // stay.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A USB id as sysfs writes it: four hexadecimal digits, leading zeros included.
std::string PaddedId(const std::string& id) {
  const std::string lower = Lower(id);
  return lower.size() < 4 ? std::string(4 - lower.size(), '0') + lower : lower;
}

bool IsHexId(const std::string& id) {
  // The length and digit tests also turn away match patterns such as "*" or "1a86|0403", which
  // name no single id.
  return !id.empty() && id.size() <= 4 &&
         id.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

Credentials ParseProcessStatus(std::string_view text) {
  Credentials c;
  for (const std::string& line : Lines(text)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    std::vector<unsigned> values;
    std::istringstream in(line.substr(colon + 1));
    // Reading stops at the first word that is not a number, so a line such as "Name: bash" simply
    // yields no values.
    for (unsigned v = 0; in >> v;) values.push_back(v);
    // Effective ids decide what the process may open: the second of the four numbers.
    if (key == "Uid" && values.size() > 1) {
      c.known = true;
      c.uid = values[1];
    }
    if (key == "Gid" && values.size() > 1) c.gid = values[1];
    if (key == "Groups") c.groups = values;
  }
  return c;
}

std::string UserOfUid(std::string_view passwd, unsigned uid) {
  for (const std::string& line : Lines(passwd)) {
    const std::vector<std::string> f = Split(line, ':');
    // A field that is no number gives an empty optional, which equals no uid, so a malformed line
    // cannot pass for uid 0. The first match wins.
    if (f.size() > 2 && WholeNumber(f[2]) == uid) return f[0];
  }
  return {};
}

std::vector<GroupEntry> ParseGroupFile(std::string_view text) {
  std::vector<GroupEntry> groups;
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = Split(line, ':');
    const std::optional<unsigned> gid = f.size() > 2 ? WholeNumber(f[2]) : std::nullopt;
    if (!gid) continue;
    std::vector<std::string> members;
    // Without the empty test, Split would turn a group with no members into one member with an
    // empty name.
    if (f.size() > 3 && !f[3].empty()) members = Split(f[3], ',');
    groups.push_back({f[0], *gid, members});
  }
  return groups;
}

void ParseUdevEntry(std::string_view text, std::map<std::string, std::string>& properties,
                    std::vector<std::string>& byIdLinks) {
  for (const std::string& line : Lines(text)) {
    if (line.rfind("E:", 0) == 0) {
      // The first '=' ends the name, so a value may hold more of them: "E:A=b=c" sets A to "b=c".
      // A repeated name keeps its last value.
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos) properties[line.substr(2, eq - 2)] = line.substr(eq + 1);
    } else if (line.rfind("S:serial/by-id/", 0) == 0) {
      byIdLinks.push_back("/dev/" + line.substr(2));
    }
  }
}

// A rule line is keys apart by commas and white space: KEY, an optional {attribute}, an operator and a
// double-quoted value in which \" and \\ stand for themselves.
std::vector<RuleKey> ParseRuleLine(std::string_view line) {
  std::vector<RuleKey> keys;
  std::size_t i = 0;
  const auto skip = [&] {
    while (i < line.size() && (line[i] == ',' || std::isspace(static_cast<unsigned char>(line[i])))) ++i;
  };
  skip();
  if (i >= line.size() || line[i] == '#') return keys;
  // Each pass reads one key and ends past its closing quote or returns, so the loop cannot stall.
  // ATTRS{idVendor}=="1a86" gives key ATTRS, attribute idVendor, operator == and value 1a86.
  while (i < line.size()) {
    RuleKey k;
    while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) k.key += line[i++];
    if (i < line.size() && line[i] == '{') {
      const std::size_t close = line.find('}', i);
      if (close == std::string_view::npos) return {};
      k.attribute = std::string(line.substr(i + 1, close - i - 1));
      i = close + 1;
    }
    while (i < line.size() && line[i] == ' ') ++i;
    while (i < line.size() && std::string_view("=!+-:").find(line[i]) != std::string_view::npos && k.op.size() < 2) {
      k.op += line[i++];
    }
    while (i < line.size() && line[i] == ' ') ++i;
    const bool known = k.op == "==" || k.op == "!=" || k.op == "=" || k.op == "+=" || k.op == "-=" || k.op == ":=";
    // Keys already read are thrown away too: a rule understood only in part could seem to claim
    // more adapters than it does.
    if (k.key.empty() || !known || i >= line.size() || line[i] != '"') return {};
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      // Only a backslash before a quote or another backslash is dropped; before anything else it
      // stays in the value.
      if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
      k.value += line[i];
    }
    if (i >= line.size()) return {};
    ++i;
    keys.push_back(std::move(k));
    skip();
  }
  return keys;
}

std::optional<std::pair<std::string, std::string>> ClaimedIds(const std::vector<RuleKey>& keys) {
  std::string vendor;
  std::string product;
  for (const RuleKey& k : keys) {
    // Only an equality test says which adapter the rule is for; "!=" excludes one and the other
    // operators assign.
    if (k.op != "==") continue;
    if (k.key == "ENV" && k.attribute == "PRODUCT") {
      const std::vector<std::string> parts = Split(k.value, '/');
      if (parts.size() >= 2 && IsHexId(parts[0]) && IsHexId(parts[1])) return std::pair(PaddedId(parts[0]), PaddedId(parts[1]));
    }
    if ((k.key == "ATTRS" || k.key == "ATTR") && k.attribute == "idVendor" && IsHexId(k.value)) vendor = PaddedId(k.value);
    if ((k.key == "ATTRS" || k.key == "ATTR") && k.attribute == "idProduct" && IsHexId(k.value)) product = PaddedId(k.value);
  }
  // The two attributes may come in either order, but one alone is not enough.
  if (!vendor.empty() && !product.empty()) return std::pair(vendor, product);
  return std::nullopt;
}

std::set<std::string> ParseConsoleList(std::string_view text) {
  std::set<std::string> names;
  std::istringstream consoles{std::string(text.substr(0, text.find('\n')))};
  for (std::string name; consoles >> name;) names.insert(name);
  return names;
}

}  // namespace platform::doctor

namespace platform {

long TtyIndexOfFdInfo(std::string_view text) {
  for (const std::string& line : doctor::Split(text, '\n')) {
    if (line.rfind("tty-index:", 0) != 0) continue;
    // 10 is the length of "tty-index:". When no number follows, or it overflows, from_chars leaves
    // n at -1.
    const std::size_t start = line.find_first_not_of(" \t", 10);
    long n = -1;
    if (start != std::string::npos) std::from_chars(line.data() + start, line.data() + line.size(), n);
    return n;
  }
  return -1;
}

std::string ProgramOfCommandLine(std::string_view cmdline) {
  // Arguments are separated by NUL bytes, so a first word containing spaces stays whole.
  const std::string first(cmdline.substr(0, cmdline.find('\0')));
  // With no slash, rfind gives npos and adding 1 wraps to 0, which keeps the whole word;
  // "/usr/bin/socat" becomes "socat".
  return first.substr(first.rfind('/') + 1);
}

}  // namespace platform
