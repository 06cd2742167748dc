// Basic value types of the window layer: message parameters, window handles, points and rectangles.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ui {

using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;

// A window handle: a number that names one window for as long as it exists. A handle of a destroyed
// window never names another one, so messages sent or posted to it are dropped instead of misdelivered.
struct HWND {
  std::uint32_t value = 0;
  constexpr HWND() = default;
  constexpr HWND(std::nullptr_t) {}
  constexpr explicit HWND(std::uint32_t v) : value(v) {}
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(HWND a, HWND b) { return a.value == b.value; }
};

struct CPoint {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(CPoint, CPoint) = default;
};

struct CSize {
  int cx = 0;
  int cy = 0;
  friend constexpr bool operator==(CSize, CSize) = default;
};

// Right and bottom edges are exclusive.
struct CRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  friend constexpr bool operator==(CRect, CRect) = default;
};

// A rectangle given as origin and size, the way templates write them.
constexpr CRect RectXYWH(int x, int y, int w, int h) { return CRect{x, y, x + w, y + h}; }

constexpr UINT LoWord(std::uintptr_t v) { return static_cast<UINT>(v & 0xFFFFu); }
constexpr UINT HiWord(std::uintptr_t v) { return static_cast<UINT>((v >> 16) & 0xFFFFu); }
constexpr WPARAM MakeWParam(UINT lo, UINT hi) { return static_cast<WPARAM>((lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16)); }

// Packs client coordinates into an LPARAM as signed 16-bit halves, and back.
constexpr LPARAM MakeLParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                             ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}
constexpr CPoint PointFromLParam(LPARAM l) {
  const auto u = static_cast<std::uint32_t>(l);
  return CPoint{static_cast<std::int16_t>(u & 0xFFFFu), static_cast<std::int16_t>((u >> 16) & 0xFFFFu)};
}
// A colour as 0x00BBGGRR, the way Win32 keeps one.
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c) { return static_cast<std::uint8_t>(c & 0xFFu); }
constexpr std::uint8_t GetGValue(COLORREF c) { return static_cast<std::uint8_t>((c >> 8) & 0xFFu); }
constexpr std::uint8_t GetBValue(COLORREF c) { return static_cast<std::uint8_t>((c >> 16) & 0xFFu); }

inline LPARAM LParamFromHwnd(HWND h) { return static_cast<LPARAM>(h.value); }
inline HWND HwndFromLParam(LPARAM l) { return HWND{static_cast<std::uint32_t>(l)}; }

}  // namespace ui
