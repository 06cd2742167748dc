// The built-in behaviour of each kind of window: controls keep their state here, dialogs turn the close
// command into Cancel.
#include <algorithm>
#include <cstdint>

#include "ui/backend.h"
#include "ui/detail/core.h"
#include "ui/message_box.h"
#include "ui/messages.h"
#include "ui/window.h"

namespace ui {
namespace {
using detail::Update;

// Keeps only the low 32 bits and reads them as signed, so a WPARAM of 0xFFFFFFFF comes out as -1
// whatever the width of WPARAM.
int AsInt(WPARAM w) { return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(w & 0xFFFFFFFFu))); }
int AsInt(LPARAM l) { return static_cast<int>(static_cast<std::int32_t>(l)); }

// Sends rather than posts, so the parent's handler has finished by the time this returns. A
// control that is gone or has no parent notifies nobody.
void Notify(HWND control, UINT code) {
  auto s = detail::Snapshot(control);
  if (!s || !s->parent) return;
  SendMessage(s->parent, WM_COMMAND, MakeWParam(static_cast<UINT>(s->id), code), LParamFromHwnd(control));
}

// The radio buttons of the group that `radio` belongs to: from the nearest group start at or before it
// up to the next group start.
std::vector<HWND> RadioGroup(HWND radio) {
  auto s = detail::Snapshot(radio);
  if (!s) return {};
  const std::vector<HWND> all = detail::Children(s->parent);
  auto self = std::find(all.begin(), all.end(), radio);
  auto first = self;
  // The walk back begins at the radio itself, so one that carries kGroup starts its own group.
  // Without any kGroup before it, the group starts at the first child.
  while (first != all.begin()) {
    auto fs = detail::Snapshot(*first);
    if (fs && (fs->style & style::kGroup)) break;
    --first;
  }
  std::vector<HWND> group;
  for (auto it = first; it != all.end(); ++it) {
    auto cs = detail::Snapshot(*it);
    if (!cs) continue;
    // The start's own kGroup must not end the scan. With children A (kGroup), B, C, D (kGroup),
    // asking for B walks back to A, collects A, B and C, and stops at D.
    if (it != first && (cs->style & style::kGroup)) break;
    if (cs->kind == WindowKind::kRadioButton) group.push_back(*it);
  }
  return group;
}

// Other kinds of window are left untouched, and the lambda tells Update whether the value really
// changed.
void SetCheck(HWND button, int check) {
  Update(button, Change::kCheck, [&](WindowState& s) {
    if (s.kind != WindowKind::kCheckBox && s.kind != WindowKind::kRadioButton) return false;
    const bool changed = s.check != check;
    s.check = check;
    return changed;
  });
}

LRESULT ButtonProc(HWND hwnd, const WindowState& st, UINT message, WPARAM wParam) {
  switch (message) {
    case BM_GETCHECK:
      return st.check;
    case BM_SETCHECK:
      // Sets this button alone: the rest of a radio group keeps its state and the parent gets no
      // BN_CLICKED.
      SetCheck(hwnd, AsInt(wParam));
      return 0;
    case BM_CLICK:
      if (!detail::AcceptsInput(hwnd)) return 0;
      // Without kAuto the click leaves the check state alone, and the parent's BN_CLICKED handler
      // has to set it.
      if (st.style & style::kAuto) {
        if (st.kind == WindowKind::kCheckBox) SetCheck(hwnd, st.check ? BST_UNCHECKED : BST_CHECKED);
        if (st.kind == WindowKind::kRadioButton)
          for (HWND r : RadioGroup(hwnd)) SetCheck(r, r == hwnd ? BST_CHECKED : BST_UNCHECKED);
      }
      SetFocus(hwnd);
      // Comes last so that the parent's handler already reads the new check state and focus.
      Notify(hwnd, BN_CLICKED);
      return 0;
    default:
      return 0;
  }
}

LRESULT ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Stays CB_ERR when an Update lambda below rejects the index or never runs.
  LRESULT result = CB_ERR;
  const int index = AsInt(wParam);
  auto valid = [&](const WindowState& s) { return index >= 0 && index < static_cast<int>(s.items.size()); };
  switch (message) {
    case CB_ADDSTRING:
      Update(hwnd, Change::kItems, [&](WindowState& s) {
        // lParam carries a pointer to a std::string, not to characters; null adds an item with
        // empty text.
        const auto* text = reinterpret_cast<const std::string*>(lParam);
        // The size before the push is the new item's index: the third string added returns 2.
        result = static_cast<LRESULT>(s.items.size());
        s.items.push_back(ComboItem{text ? *text : std::string{}, 0});
        return true;
      });
      return result;
    case CB_SETITEMDATA:
      Update(hwnd, Change::kItems, [&](WindowState& s) {
        if (!valid(s)) return false;
        s.items[static_cast<std::size_t>(index)].data = static_cast<DWORD_PTR>(lParam);
        result = 0;
        return true;
      });
      return result;
    case CB_SETCURSEL:
    case detail::kSelectItem: {
      // kSelectItem acts as the operator's choice: it needs a control that accepts input and
      // notifies the parent, while CB_SETCURSEL does neither.
      if (message == detail::kSelectItem && !detail::AcceptsInput(hwnd)) return CB_ERR;
      Update(hwnd, Change::kSelection, [&](WindowState& s) {
        // An index outside the list clears the selection, so passing -1 returns CB_ERR even though
        // the clearing took effect.
        const int sel = valid(s) ? index : -1;
        result = sel < 0 ? CB_ERR : sel;
        const bool changed = s.curSel != sel;
        s.curSel = sel;
        return changed;
      });
      // Depends on the result, not on a change, so choosing the current item again still notifies.
      // It runs after Update, when the handler can read the new selection.
      if (message == detail::kSelectItem && result != CB_ERR) Notify(hwnd, CBN_SELCHANGE);
      return result;
    }
    default:
      break;
  }
  auto s = detail::Snapshot(hwnd);
  if (!s) return CB_ERR;
  switch (message) {
    case CB_GETCOUNT:
      return static_cast<LRESULT>(s->items.size());
    case CB_GETCURSEL:
      return s->curSel;
    case CB_GETITEMDATA:
      return valid(*s) ? static_cast<LRESULT>(s->items[static_cast<std::size_t>(index)].data) : CB_ERR;
    default:
      return 0;
  }
}

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto setRange = [&](int lo, int hi) {
    LRESULT previous = 0;
    // The range is stored before the position is clamped, each under its own Change value.
    Update(hwnd, Change::kRange, [&](WindowState& s) {
      previous = MakeLParam(s.rangeMin, s.rangeMax);
      const bool changed = s.rangeMin != lo || s.rangeMax != hi;
      s.rangeMin = lo;
      s.rangeMax = hi;
      return changed;
    });
    // The position always stays inside the range.
    Update(hwnd, Change::kPos, [&](WindowState& s) {
      // std::clamp needs its bounds in order, hence min and max for a reversed range. A position
      // of 80 becomes 50 when the range shrinks to 0..50.
      const int p = std::clamp(s.pos, std::min(lo, hi), std::max(lo, hi));
      const bool changed = p != s.pos;
      s.pos = p;
      return changed;
    });
    return previous;
  };
  // newPos maps the current position to the wanted one and is called inside Update. With range
  // 0..100 and position 30, PBM_SETPOS with 150 stores 100 and returns 30.
  auto setPos = [&](auto newPos) {
    LRESULT previous = 0;
    Update(hwnd, Change::kPos, [&](WindowState& s) {
      previous = s.pos;
      const int p = std::clamp(newPos(s.pos), std::min(s.rangeMin, s.rangeMax), std::max(s.rangeMin, s.rangeMax));
      const bool changed = p != s.pos;
      s.pos = p;
      return changed;
    });
    return previous;
  };
  switch (message) {
    case PBM_SETRANGE32:
      return setRange(AsInt(wParam), AsInt(lParam));
    case PBM_SETPOS:
      return setPos([&](int) { return AsInt(wParam); });
    default:
      break;
  }
  auto s = detail::Snapshot(hwnd);
  if (!s) return 0;
  if (message == PBM_GETPOS) return s->pos;
  // A nonzero wParam asks for the low end of the range, zero for the high end.
  if (message == PBM_GETRANGE) return wParam ? s->rangeMin : s->rangeMax;
  return 0;
}

// Close is Cancel for a dialog, unless its Cancel button is disabled (a command is running).
LRESULT DialogClose(HWND hwnd) {
  const HWND cancel = GetDlgItem(hwnd, IDCANCEL);
  if (cancel && !IsWindowEnabled(cancel)) return 0;
  // A dialog without a Cancel button still gets the IDCANCEL command, so its handler must not rely
  // on the control existing.
  return SendMessage(hwnd, WM_COMMAND, MakeWParam(static_cast<UINT>(IDCANCEL), BN_CLICKED), LParamFromHwnd(cancel));
}
}  // namespace

// Messages common to all kinds are handled first, the rest go to the procedure for the window's
// kind. `st` is a copy taken on entry, so changes go through Update and not through it.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto st = detail::Snapshot(hwnd);
  if (!st) return 0;
  switch (message) {
    case WM_SETTEXT:
      Update(hwnd, Change::kText, [&](WindowState& s) {
        const auto* text = reinterpret_cast<const std::string*>(lParam);
        const std::string t = text ? *text : std::string{};
        const bool changed = s.text != t;
        s.text = t;
        return changed;
      });
      return 1;
    case WM_GETTEXT:
      // A null lParam just asks for the length.
      if (auto* out = reinterpret_cast<std::string*>(lParam)) *out = st->text;
      return static_cast<LRESULT>(st->text.size());
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved in Win32 and masked off before
      // comparing. A disabled close item stops the command here; WM_CLOSE sent directly skips that
      // check.
      if ((wParam & 0xFFF0u) == SC_CLOSE && st->closeItemEnabled) SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      if (AsInt(wParam) == VK_F4) {
        // The key may arrive at a control, so the dialog around it is looked up. Going through
        // WM_SYSCOMMAND makes Alt+F4 respect a disabled close item.
        HWND top = detail::DialogOf(hwnd);
        if (!top && st->kind == WindowKind::kPopup) top = hwnd;
        if (top) SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_CLOSE:
      // The dialog is not destroyed here; its IDCANCEL handler decides what happens. A popup is
      // destroyed at once, and other kinds ignore the message.
      if (st->kind == WindowKind::kDialog) return DialogClose(hwnd);
      if (st->kind == WindowKind::kPopup) DestroyWindow(hwnd);
      return 0;
    case WM_QUERYDRAGICON:
      return 0;
    default:
      break;
  }
  switch (st->kind) {
    case WindowKind::kPushButton:
    case WindowKind::kCheckBox:
    case WindowKind::kRadioButton:
      return ButtonProc(hwnd, *st, message, wParam);
    case WindowKind::kComboBox:
      return ComboProc(hwnd, message, wParam, lParam);
    case WindowKind::kProgressBar:
      return ProgressProc(hwnd, message, wParam, lParam);
    default:
      return 0;
  }
}

}  // namespace ui
