// A strict reader of JSON text for tests that check a report written by hand: it refuses anything the JSON
// grammar does not allow (raw control characters in strings, bad escapes, trailing commas or text).
#pragma once
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

// One value of any kind. Only the field that belongs to kind carries a meaning; the others keep
// their defaults. Numbers are doubles, so integers beyond 2^53 may be rounded.
struct Json {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  // A list rather than a map, so members keep the order of the text and a repeated name stays
  // visible; lookup by name finds the first.
  std::vector<std::pair<std::string, Json>> members;

  // The member named key, or a null value when there is none.
  const Json& operator[](std::string_view key) const {
    // Outlives the call, so the returned reference stays valid and lookups can be chained through
    // absent members: v["a"]["b"] is null when there is no "a".
    static const Json kNone;
    for (const auto& [name, value] : members) {
      if (name == key) return value;
    }
    return kNone;
  }
  // Tells an absent member from one whose value is null, which operator[] cannot.
  bool Has(std::string_view key) const {
    for (const auto& member : members) {
      if (member.first == key) return true;
    }
    return false;
  }
};

// A recursive-descent parser: each step advances pos_ and returns false at the first error. After
// a failure pos_ and the partly filled value mean nothing; Parse() drops both.
class JsonReader {
 public:
  // The value of a whole text, or nothing when the text is not exactly one JSON value.
  static std::optional<Json> Parse(std::string_view text) {
    JsonReader reader(text);
    Json value;
    if (!reader.Value(value, 0)) return std::nullopt;
    reader.Space();
    if (reader.pos_ != text.size()) return std::nullopt;
    return value;
  }

 private:
  explicit JsonReader(std::string_view text) : s_(text) {}

  void Space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t')) ++pos_;
  }
  // Skips white space first, and leaves it skipped even when c is not there.
  bool Take(char c) {
    Space();
    if (pos_ >= s_.size() || s_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  // Skips no white space, which its use inside a string escape depends on. A tail shorter than
  // word simply compares unequal.
  bool Word(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Expects a fresh v: null leaves it untouched, and the other kinds append to it or set their own
  // field. The depth limit bounds the recursion; the outermost value has depth 0, so 65 nested
  // arrays pass and 66 do not.
  bool Value(Json& v, int depth) {
    if (depth > 64) return false;
    Space();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v.kind = Json::Kind::kString;
      return String(v.text);
    }
    if (Word("null")) return true;
    for (const bool b : {true, false}) {
      if (Word(b ? "true" : "false")) {
        v.kind = Json::Kind::kBool;
        v.boolean = b;
        return true;
      }
    }
    return Number(v);
  }

  bool Object(Json& v, int depth) {
    v.kind = Json::Kind::kObject;
    ++pos_;
    if (Take('}')) return true;
    // A comma always leads to another member, so {"a":1,} fails at the check for the opening
    // quote.
    do {
      std::string name;
      Space();
      if (pos_ >= s_.size() || s_[pos_] != '"' || !String(name) || !Take(':')) return false;
      Json member;
      if (!Value(member, depth + 1)) return false;
      v.members.emplace_back(std::move(name), std::move(member));
    } while (Take(','));
    return Take('}');
  }

  bool Array(Json& v, int depth) {
    v.kind = Json::Kind::kArray;
    ++pos_;
    if (Take(']')) return true;
    do {
      Json item;
      if (!Value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
    } while (Take(','));
    return Take(']');
  }

  bool Hex4(unsigned& code) {
    if (pos_ + 4 > s_.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      code = code * 16 + static_cast<unsigned>(d);
    }
    return true;
  }

  // Code points are split into six-bit groups from the low end: 0xE9 becomes 0xC3 0xA9, and 0x20AC
  // becomes 0xE2 0x82 0xAC.
  static void Utf8(unsigned code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // Entered with pos_ on the opening quote; returns true with pos_ just behind the closing one.
  bool String(std::string& out) {
    ++pos_;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') return true;
      // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
      // as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      // The two strings match by position: 'n' is at index 5 of kFrom, and kTo[5] is the line
      // feed.
      static constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
      if (const std::size_t k = kFrom.find(e); k != std::string_view::npos) {
        out += kTo[k];
        continue;
      }
      unsigned code = 0;
      if (e != 'u' || !Hex4(code)) return false;
      // A high surrogate must be followed at once by an escaped low one: D83D and DE00 give
      // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A low one on its own is refused below.
      if (code >= 0xD800 && code < 0xDC00) {
        unsigned low = 0;
        if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      } else if (code >= 0xDC00 && code < 0xE000) {
        return false;
      }
      Utf8(code, out);
    }
    return false;
  }

  bool Number(Json& v) {
    const std::size_t start = pos_;
    auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    // A leading zero ends the integer part. For 01 the number is 0, and the 1 left over makes the
    // caller fail.
    if (pos_ < s_.size() && s_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    if (pos_ < s_.size() && s_[pos_] == '.' && (++pos_, !digits())) return false;
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digits()) return false;
    }
    v.kind = Json::Kind::kNumber;
    // The copy gives strtod the terminating null that a string_view lacks.
    v.number = std::strtod(std::string(s_.substr(start, pos_ - start)).c_str(), nullptr);
    return true;
  }

  // Not owned: the text has to stay alive while parsing. The resulting Json holds its own copies.
  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace test_support
