// The batch child's report lines: escaping, encoding, decoding and the stage names.
#include "shop/batch/protocol.h"

#include <array>
#include <utility>

#include "common/hex_digit.h"

namespace shop::batch {
namespace {

struct StageName {
  update::Stage stage;
  const char* key;
};

constexpr std::array<StageName, 10> kStages{{
    {update::Stage::kConnecting, "connecting"},
    {update::Stage::kIdentified, "identified"},
    {update::Stage::kConfirming, "confirming"},
    {update::Stage::kErasing, "erasing"},
    {update::Stage::kWritingLow, "writing-low"},
    {update::Stage::kWritingMid, "writing-mid"},
    {update::Stage::kWritingHigh, "writing-high"},
    {update::Stage::kChecking, "checking"},
    {update::Stage::kRestarting, "restarting"},
    {update::Stage::kEnding, "ending"},
}};

// A strict hex digit: a field with any other byte after '%' is damaged, not zero.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const StageName* Find(update::Stage stage) {
  for (const StageName& s : kStages) {
    if (s.stage == stage) return &s;
  }
  return nullptr;
}

}  // namespace

std::string EscapeField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte < 0x7F && c != '%') {
      out += c;
    } else {
      out += '%';
      out += common::HexDigitChar(byte >> 4);
      out += common::HexDigitChar(byte);
    }
  }
  return out;
}

std::optional<std::string> UnescapeField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    if (i + 2 >= field.size()) return std::nullopt;
    const int high = DigitValue(field[i + 1]);
    const int low = DigitValue(field[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::string EncodeLine(const ReportLine& line) {
  std::string out = line.tag;
  for (const std::string& field : line.fields) {
    out += ' ';
    out += EscapeField(field);
  }
  out += '\n';
  return out;
}

std::optional<ReportLine> DecodeLine(std::string_view text) {
  if (text.empty()) return std::nullopt;
  ReportLine line;
  std::size_t start = text.find(' ');
  line.tag = std::string(text.substr(0, start));
  while (start != std::string_view::npos) {
    const std::size_t next = text.find(' ', start + 1);
    const std::string_view raw = text.substr(start + 1, next == std::string_view::npos ? next : next - start - 1);
    std::optional<std::string> field = UnescapeField(raw);
    if (!field) return std::nullopt;
    line.fields.push_back(std::move(*field));
    start = next;
  }
  return line;
}

const char* StageKey(update::Stage stage) {
  const StageName* s = Find(stage);
  return s ? s->key : "unknown";
}

std::optional<update::Stage> StageOfKey(std::string_view key) {
  for (const StageName& s : kStages) {
    if (key == s.key) return s.stage;
  }
  return std::nullopt;
}

std::optional<std::string> LineSplitter::Next() {
  const std::size_t end = pending_.find('\n');
  if (end == std::string::npos) return std::nullopt;
  // A child on Windows prints CR LF line ends.
  const std::size_t length = end > 0 && pending_[end - 1] == '\r' ? end - 1 : end;
  std::string line = pending_.substr(0, length);
  pending_.erase(0, end + 1);
  return line;
}

std::optional<std::string> LineSplitter::Rest() {
  if (pending_.empty()) return std::nullopt;
  return std::exchange(pending_, std::string());
}

}  // namespace shop::batch
