// A strict reader of one flat JSON object (strings, numbers, true, false, null; no nesting), enough for a
// service log line and quick enough to read a year of them: members are handed out one by one as views of
// the line, so reading a line allocates nothing unless a string holds escapes. Anything else, or anything
// after the object, makes the line not a record.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace shop::log {

struct FlatValue {
  enum class Kind { kNull, kBool, kNumber, kString };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string_view text;  // valid until the next member is read
};

class FlatReader {
 public:
  explicit FlatReader(std::string_view text) : s_(text) {}
  // The next member in the order written; false at the end of the object or at the first thing that is not
  // flat JSON (Ok() tells which).
  bool Next(std::string_view& key, FlatValue& value);
  // Once Next has said false: whether the whole text was one flat object.
  bool Ok() const { return state_ == State::kDone; }

 private:
  enum class State { kStart, kMembers, kDone, kBad };
  bool Fail() { return state_ = State::kBad, false; }
  bool Finish();
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  void Space();
  bool Take(char c);
  bool Word(std::string_view word);
  bool Value(FlatValue& v);
  bool String(std::string_view& out, std::string& scratch);
  bool Escaped(std::string& out);

  std::string_view s_;
  std::size_t pos_ = 0;
  State state_ = State::kStart;
  std::string keyScratch_;
  std::string textScratch_;
};

}  // namespace shop::log
