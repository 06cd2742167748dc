#pragma once

namespace common {
// Value of one hexadecimal character; anything that is not a hex digit counts as 0.
int HexDigitValue(char c);
// The upper-case hex digit of value's low four bits.
char HexDigitChar(int value);
// The same in lower case, for texts whose form asks for it (JSON's \u escapes).
char HexDigitCharLower(int value);
}  // namespace common
