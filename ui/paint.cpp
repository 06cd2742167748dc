// Paint contexts and bitmaps, drawn by the backend.
#include "ui/paint.h"

#include "ui/backend.h"
#include "ui/window.h"

namespace ui {

// Forwards window drawing to a surface obtained from the backend when the context is constructed;
// a null window or handle gives no surface, and drawing then does nothing.
CPaintDC::CPaintDC(CWnd* wnd) : surface_(wnd && wnd->m_hWnd ? GetBackend().BeginPaint(wnd->m_hWnd) : nullptr) {}
CPaintDC::~CPaintDC() = default;

void CPaintDC::DrawBitmap(int resourceId, int x, int y) {
  if (surface_) surface_->DrawBitmap(resourceId, x, y);
}
void CPaintDC::DrawIcon(int x, int y, HICON icon) {
  if (surface_ && icon) surface_->DrawIcon(icon, x, y);
}
void CPaintDC::DrawText(const std::string& text, const FontSpec& font, int x, int y, TextAlign align) {
  if (surface_ && !text.empty()) surface_->DrawText(text, font, x, y, align);
}

// A failed lookup returns before any member changes, so an earlier bitmap keeps its id and size.
bool CBitmap::LoadBitmap(int resourceId) {
  auto size = GetBackend().BitmapSize(resourceId);
  if (!size) return false;
  resourceId_ = resourceId;
  size_ = *size;
  return true;
}

}  // namespace ui
