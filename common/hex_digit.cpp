/*
 * Converts between hex digits and their values, reporting no errors.
 */
#include "common/hex_digit.h"

namespace common {
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// The mask bounds the index even for negatives: -1 gives F.
char HexDigitChar(int value) { return "0123456789ABCDEF"[value & 0x0F]; }

char HexDigitCharLower(int value) { return "0123456789abcdef"[value & 0x0F]; }
}  // namespace common
