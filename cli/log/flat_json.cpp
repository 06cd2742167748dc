/*
 * Parses one line of text into key and value pairs in a single forward pass. ParseFlatObject hands
 * the text to a Reader, whose Object loops over the members, with String reading keys and Value
 * the values, all advancing one shared position. A failure in any of them ends the parse with
 * nothing, so the caller never sees a half-filled object.
 */
#include "cli/log/flat_json.h"

#include <charconv>
#include <cstdint>

namespace cli::log {
namespace {

// Keeps only a view, so the text must outlive the Reader. Nothing backtracks: after a false return
// the position and the output may be partly advanced.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  std::optional<FlatObject> Object() {
    FlatObject object;
    if (!Take('{')) return std::nullopt;
    Space();
    if (Peek() == '}') return ++pos_, End(std::move(object));
    // A comma commits to another member, so {"a": 1,} fails when String meets the brace instead of
    // a quote.
    do {
      std::string key;
      FlatValue value;
      Space();
      if (!String(key) || !Take(':') || !Value(value)) return std::nullopt;
      if (object.Find(key)) return std::nullopt;  // a key twice is no record
      object.members.emplace_back(std::move(key), std::move(value));
    } while (Take(','));
    if (!Take('}')) return std::nullopt;
    return End(std::move(object));
  }

 private:
  std::optional<FlatObject> End(FlatObject object) {
    Space();
    if (pos_ != s_.size()) return std::nullopt;
    return object;
  }
  // The end of the text reads as NUL, which no rule of the grammar asks for.
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  void Space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r')) ++pos_;
  }
  bool Take(char c) {
    Space();
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  bool Word(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  bool Value(FlatValue& v) {
    Space();
    const char c = Peek();
    if (c == '"') return v.kind = FlatValue::Kind::kString, String(v.text);
    if (c == 't' || c == 'f') {
      v.kind = FlatValue::Kind::kBool;
      v.boolean = c == 't';
      return Word(v.boolean ? "true" : "false");
    }
    if (c == 'n') return v.kind = FlatValue::Kind::kNull, Word("null");
    // Anything else must start a number; from_chars stops at the first character outside it, which
    // Object then requires to be a comma or brace.
    v.kind = FlatValue::Kind::kNumber;
    const char* begin = s_.data() + pos_;
    const auto [end, ec] = std::from_chars(begin, s_.data() + s_.size(), v.number);
    if (ec != std::errc() || end == begin) return false;
    pos_ += static_cast<std::size_t>(end - begin);
    return true;
  }
  bool Hex4(std::uint32_t& code) {
    if (pos_ + 4 > s_.size()) return false;
    const auto [end, ec] = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 4, code, 16);
    // from_chars may stop early without an error: 00G0 ends after two digits and is refused here.
    if (ec != std::errc() || end != s_.data() + pos_ + 4) return false;
    pos_ += 4;
    return true;
  }
  // Hex4 yields at most 16 bits, so three bytes are enough: 0xFFFD becomes EF BF BD.
  static void Utf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  bool String(std::string& out) {
    if (Peek() != '"') return false;
    ++pos_;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') return true;
      // The cast keeps UTF-8 bytes from 0x80 up from counting as negative, and so as control
      // characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          std::uint32_t code = 0;
          if (!Hex4(code)) return false;
          Utf8(code, out);  // the log writes \u only for control characters and U+FFFD
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace

// The pointer leads into members and is good only while that vector is unchanged.
const FlatValue* FlatObject::Find(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::optional<FlatObject> ParseFlatObject(std::string_view text) { return Reader(text).Object(); }

}  // namespace cli::log
