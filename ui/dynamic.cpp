// Controls made at run time, fonts, colours, names, the resizable frame and the dialog's scroll bar.
#include "ui/dynamic.h"

#include <algorithm>

#include "ui/backend.h"
#include "ui/detail/core.h"
#include "ui/dialog.h"

namespace ui {
namespace {
using detail::Update;

template <class Fn>
LRESULT OnOwner(HWND hwnd, Fn fn) {
  return detail::RunOnOwnerThread(hwnd, [&]() -> LRESULT { return static_cast<LRESULT>(fn()); });
}

bool IsControlKind(WindowKind kind) { return kind != WindowKind::kPopup && kind != WindowKind::kDialog; }

int ClampScroll(int position, int range, int page) { return std::clamp(position, 0, std::max(0, range - page)); }

bool IsDialog(HWND hwnd) {
  auto s = detail::Snapshot(hwnd);
  return s && s->kind == WindowKind::kDialog;
}
}  // namespace

HWND CreateControl(HWND dialog, WindowKind kind, int id, const std::string& text, const CRect& rect, DWORD styleBits) {
  if (!IsControlKind(kind)) return {};
  // Made on the dialog's thread, so that the control's messages run where the dialog's do.
  const LRESULT made = OnOwner(dialog, [&]() -> LRESULT {
    if (!IsDialog(dialog)) return 0;
    const HWND h = detail::CreateRecord(detail::ControlState(dialog, kind, id, text, rect, styleBits));
    GetBackend().WindowChanged(dialog, Change::kChildren);
    return static_cast<LRESULT>(h.value);
  });
  return HWND{static_cast<std::uint32_t>(made)};
}

void MoveWindow(HWND hwnd, const CRect& rect) {
  OnOwner(hwnd, [&] {
    return Update(hwnd, Change::kRect, [&](WindowState& s) {
      if (s.rect == rect) return false;
      s.rect = rect;
      s.clientSize = CSize{};  // taken from the new rect until the backend reports another size
      return true;
    });
  });
}

void SetWindowFont(HWND hwnd, const std::optional<FontSpec>& font) {
  OnOwner(hwnd, [&] {
    return Update(hwnd, Change::kFont, [&](WindowState& s) {
      if (s.font == font) return false;
      s.font = font;
      return true;
    });
  });
}

void SetWindowColors(HWND hwnd, std::optional<COLORREF> text, std::optional<COLORREF> background) {
  OnOwner(hwnd, [&] {
    return Update(hwnd, Change::kColors, [&](WindowState& s) {
      if (s.textColor == text && s.backColor == background) return false;
      s.textColor = text;
      s.backColor = background;
      return true;
    });
  });
}

void SetAccessibleName(HWND hwnd, const std::string& name) {
  OnOwner(hwnd, [&] {
    return Update(hwnd, Change::kAccessibleName, [&](WindowState& s) {
      if (s.accessibleName == name) return false;
      s.accessibleName = name;
      return true;
    });
  });
}

CSize GetClientSize(HWND dialog) {
  auto s = detail::Snapshot(dialog);
  if (!s) return {};
  if (s->clientSize.cx > 0 || s->clientSize.cy > 0) return s->clientSize;
  if (s->kind != WindowKind::kDialog) return CSize{s->rect.Width(), s->rect.Height()};
  const CSize base = GetDialogBaseUnits(dialog);
  return CSize{s->rect.Width() * base.cx / 4, s->rect.Height() * base.cy / 8};
}

void NotifyResized(HWND dialog, CSize clientPixels) {
  bool changed = false;
  // The backend shows this size already: the model keeps it without telling the backend again.
  Update(dialog, Change::kRect, [&](WindowState& s) {
    changed = s.clientSize != clientPixels;
    s.clientSize = clientPixels;
    return false;
  });
  if (changed) PostMessage(dialog, WM_SIZE, 0, MakeLParam(clientPixels.cx, clientPixels.cy));
}

void SetScrollRange(HWND dialog, int range, int page) {
  range = std::max(0, range);
  page = std::max(0, page);
  OnOwner(dialog, [&] {
    return Update(dialog, Change::kScroll, [&](WindowState& s) {
      const int pos = ClampScroll(s.scrollPos, range, page);
      const bool changed = s.scrollRange != range || s.scrollPage != page || s.scrollPos != pos;
      s.scrollRange = range;
      s.scrollPage = page;
      s.scrollPos = pos;
      return changed;
    });
  });
}

void SetScrollPos(HWND dialog, int position) {
  OnOwner(dialog, [&] {
    return Update(dialog, Change::kScroll, [&](WindowState& s) {
      const int pos = ClampScroll(position, s.scrollRange, s.scrollPage);
      const bool changed = s.scrollPos != pos;
      s.scrollPos = pos;
      return changed;
    });
  });
}

void NotifyScrolled(HWND dialog, int position) {
  int pos = 0;
  bool moved = false;
  // The backend's bar is there already; the model follows it without telling the backend again.
  Update(dialog, Change::kScroll, [&](WindowState& s) {
    pos = ClampScroll(position, s.scrollRange, s.scrollPage);
    moved = pos != s.scrollPos;
    s.scrollPos = pos;
    return false;
  });
  if (moved) PostMessage(dialog, WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, static_cast<UINT>(pos)), 0);
}

}  // namespace ui
