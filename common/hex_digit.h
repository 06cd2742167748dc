#pragma once

namespace common {
// Value of one hexadecimal character; anything that is not a hex digit counts as 0.
int HexDigitValue(char c);
}  // namespace common
