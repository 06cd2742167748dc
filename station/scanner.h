// A barcode scanner in keyboard mode types a work order as fast keys and ends it with Enter, Tab or CR LF,
// wherever the focus is. This gathers those characters into the work order.
#pragma once
#include <optional>
#include <string>

namespace station {

class ScannerInput {
 public:
  // A character typed outside the work order field; the work order when it ended one.
  std::optional<std::string> Char(char c);
  // Enter pressed a button while characters were gathered: the scan ends there instead.
  std::optional<std::string> Ended();
  bool Gathering() const { return !text_.empty(); }

 private:
  std::string text_;
  bool afterCr_ = false;
};

}  // namespace station
