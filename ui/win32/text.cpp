/*
 * Converts text between UTF-8 and UTF-16 and turns a bar-separated filter into the zero-separated
 * list of the file dialog. Widen reads one sequence at a time through DecodeUtf8 and writes it
 * with PutUtf16, while Narrow joins surrogate pairs and encodes them again. SystemFilter splits
 * first and widens each piece. No state is kept, and malformed input is replaced instead of
 * reported.
 */
#include "ui/win32/text.h"

#include <cstdint>
#include <vector>

namespace ui::win32 {
namespace {

// U+1F600 less 0x10000 is 0xF600, which gives the pair D83D DE00.
void PutUtf16(std::wstring& out, std::uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<wchar_t>(cp));
  }
}

// The code point of the UTF-8 sequence at text[i] and its length, or length 0 when it is not valid UTF-8.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, std::uint32_t& cp) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  // The leading bits give the length; a stray continuation byte gives 0.
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1Fu) : len == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // The least code point each length may carry, indexed by length. It refuses overlong forms: C0
  // 80 decodes to 0, below 0x80.
  static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::wstring Widen(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    if (const std::size_t len = DecodeUtf8(text, i, cp); len != 0) {
      PutUtf16(out, cp);
      i += len;
    } else {
      // Only one byte is consumed, so decoding resumes at the very next one.
      out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
      ++i;
    }
  }
  return out;
}

std::string Narrow(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The mask gives 16-bit units even where wchar_t is 32 bits wide.
    std::uint32_t cp = static_cast<std::uint32_t>(text[i]) & 0xFFFFu;
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
      const std::uint32_t low = static_cast<std::uint32_t>(text[i + 1]) & 0xFFFFu;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // Joined pairs are at least 0x10000 by now, so only a lone surrogate gets here.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::wstring SystemFilter(std::string_view filter) {
  std::vector<std::string_view> parts;
  // "Text|*.txt||" splits into "Text", "*.txt" and two empty parts; the result is
  // "Text\0*.txt\0\0".
  for (std::size_t start = 0;;) {
    const std::size_t bar = filter.find('|', start);
    parts.push_back(filter.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  std::wstring out;
  // An empty pattern would end the system's list early, so a pair needs both halves.
  for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty() && !parts[i + 1].empty(); i += 2) {
    out += Widen(parts[i]);
    out.push_back(L'\0');
    out += Widen(parts[i + 1]);
    out.push_back(L'\0');
  }
  if (out.empty()) return out;
  out.push_back(L'\0');
  return out;
}

}  // namespace ui::win32
