/*
 * Parses one line member by member, with pos_ as the shared cursor that every helper advances.
 * Next checks the punctuation for the current state, then reads a key, a colon and a value. A
 * failure or the closing brace puts the reader in a final state, and Ok reports which it was.
 * Strings without escapes point into the line; the others are decoded into a scratch buffer that a
 * later member overwrites.
 */
#include "shop/log/flat_json.h"

#include <charconv>
#include <cstdint>

namespace shop::log {
namespace {

// Three bytes are enough, since four hex digits end at 0xFFFF. 0xFFFD becomes EF BF BD.
void AppendUtf8(std::uint32_t code, std::string& out) {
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

}  // namespace

bool FlatReader::Next(std::string_view& key, FlatValue& value) {
  switch (state_) {
    case State::kStart:
      if (!Take('{')) return Fail();
      Space();
      if (Peek() == '}') {
        ++pos_;
        return Finish();
      }
      // From here a comma must precede each further member. A comma before '}' fails, because
      // String then finds no quote.
      state_ = State::kMembers;
      break;
    case State::kMembers:
      if (Take('}')) return Finish();
      if (!Take(',')) return Fail();
      break;
    // Calls after the end change nothing, so Ok keeps its answer.
    default: return false;
  }
  Space();
  // Key and value have separate scratch buffers; with one, an escaped value would overwrite an
  // escaped key before the caller sees it.
  if (!String(key, keyScratch_) || !Take(':') || !Value(value)) return Fail();
  return true;
}

bool FlatReader::Finish() {
  Space();
  // Space does not skip '\n', so a line must come without its newline; a trailing '\r' is
  // accepted.
  state_ = pos_ == s_.size() ? State::kDone : State::kBad;
  return false;
}

void FlatReader::Space() {
  while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r')) ++pos_;
}

bool FlatReader::Take(char c) {
  Space();
  if (Peek() != c) return false;
  ++pos_;
  return true;
}

bool FlatReader::Word(std::string_view word) {
  if (s_.substr(pos_, word.size()) != word) return false;
  pos_ += word.size();
  return true;
}

bool FlatReader::Value(FlatValue& v) {
  Space();
  const char c = Peek();
  v.text = {};
  if (c == '"') return v.kind = FlatValue::Kind::kString, String(v.text, textScratch_);
  if (c == 't' || c == 'f') {
    v.kind = FlatValue::Kind::kBool;
    v.boolean = c == 't';
    // What follows the word is not looked at here: "truex" fails at the next call, which wants ','
    // or '}'.
    return Word(v.boolean ? "true" : "false");
  }
  if (c == 'n') return v.kind = FlatValue::Kind::kNull, Word("null");
  v.kind = FlatValue::Kind::kNumber;
  const char* begin = s_.data() + pos_;
  const auto [end, ec] = std::from_chars(begin, s_.data() + s_.size(), v.number);
  // A number out of double's range, such as 1e999, also ends the record as bad.
  if (ec != std::errc() || end == begin) return false;
  pos_ += static_cast<std::size_t>(end - begin);
  return true;
}

bool FlatReader::String(std::string_view& out, std::string& scratch) {
  if (Peek() != '"') return false;
  const std::size_t start = ++pos_;
  // Most strings hold no escape: they are handed out as a view of the line.
  while (pos_ < s_.size()) {
    const char c = s_[pos_];
    if (c == '"') {
      out = s_.substr(start, pos_++ - start);
      return true;
    }
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c == '\\') break;
    ++pos_;
  }
  // Reached at the first backslash, with pos_ still on it: the plain part is copied and the loop
  // below decodes the rest. At the end of the text without a closing quote that loop does not run,
  // and the string is refused.
  scratch.assign(s_.substr(start, pos_ - start));
  while (pos_ < s_.size()) {
    const char c = s_[pos_++];
    if (c == '"') {
      out = scratch;
      return true;
    }
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c != '\\') {
      scratch += c;
    } else if (!Escaped(scratch)) {
      return false;
    }
  }
  return false;
}

bool FlatReader::Escaped(std::string& out) {
  if (pos_ >= s_.size()) return false;
  const char e = s_[pos_++];
  switch (e) {
    case '"': case '\\': case '/': out += e; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'u': {
      std::uint32_t code = 0;
      if (pos_ + 4 > s_.size()) return false;
      const auto [end, ec] = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 4, code, 16);
      // All four digits must be consumed: from_chars would otherwise accept "00e" and stop at the
      // next character.
      if (ec != std::errc() || end != s_.data() + pos_ + 4) return false;
      pos_ += 4;
      AppendUtf8(code, out);  // the log writes \u only for control characters and U+FFFD
      return true;
    }
    default: return false;
  }
}

}  // namespace shop::log
