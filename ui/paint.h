// Painting: the backend hands out a surface for one paint; window code draws bitmap resources, icons and
// text into it. Kept small on purpose: that is all the windows built on it draw.
#pragma once
#include <memory>
#include <string>

#include "ui/system.h"
#include "ui/types.h"

namespace ui {

class CWnd;

struct FontSpec {
  std::string face;
  int height = 0;   // character cell height in pixels
  int weight = 400;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

enum class TextAlign { kLeft, kCenter, kRight };

// One paint of one window; drawing that falls outside the window is clipped by the backend.
class PaintSurface {
 public:
  virtual ~PaintSurface() = default;
  virtual void DrawBitmap(int resourceId, int x, int y) = 0;
  virtual void DrawIcon(HICON icon, int x, int y) = 0;
  // `x` is the left edge, centre or right edge by `align`; `y` is the top of the text. Transparent
  // background, black text.
  virtual void DrawText(const std::string& text, const FontSpec& font, int x, int y, TextAlign align) = 0;
};

// The paint context of WM_PAINT. Without a surface from the backend all drawing does nothing.
class CPaintDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  bool IsValid() const { return surface_ != nullptr; }
  void DrawBitmap(int resourceId, int x, int y);
  void DrawIcon(int x, int y, HICON icon);
  void DrawText(const std::string& text, const FontSpec& font, int x, int y, TextAlign align);

 private:
  std::unique_ptr<PaintSurface> surface_;
};

// A bitmap resource of the program; only its id and size are needed here.
class CBitmap {
 public:
  // False when the backend has no such bitmap.
  bool LoadBitmap(int resourceId);
  bool IsLoaded() const { return resourceId_ != 0; }
  int ResourceId() const { return resourceId_; }
  CSize GetSize() const { return size_; }
  void DeleteObject() { resourceId_ = 0; size_ = {}; }

 private:
  int resourceId_ = 0;
  CSize size_;
};

// A font description; creating one cannot fail here (the backend picks the nearest installed face).
class CFont {
 public:
  bool CreateFont(int height, int weight, const std::string& face) {
    spec_ = FontSpec{face, height, weight};
    return true;
  }
  const FontSpec& Spec() const { return spec_; }
  void DeleteObject() { spec_ = {}; }

 private:
  FontSpec spec_;
};

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_BOLD = 700;

}  // namespace ui
