// Native windows for the framework's windows: a dialog with its controls at their template rectangles,
// or a borderless popup. Native input only ever posts messages (ui/input.h); the model stays the truth
// and the native state follows it through Apply.
#include <wx/statbox.h>

#include <algorithm>
#include <cctype>

#include "ui/dynamic.h"
#include "ui/input.h"
#include "ui/wx/wx_impl.h"

namespace ui::wx {
namespace {
wxRect PixelRect(const CRect& du, CSize base) {
  return wxRect(du.left * base.cx / 4, du.top * base.cy / 8, du.Width() * base.cx / 4, du.Height() * base.cy / 8);
}

// A right-button release anywhere in the dialog is handed over in client pixels; the framework sends it
// to the control under it or to the dialog itself.
void BindRightUp(wxWindow* dialog, HWND h, wxWindow* target) {
  target->Bind(wxEVT_RIGHT_UP, [h, dialog](wxMouseEvent& e) {
    // A child's point goes through the screen; the dialog's own is already in its client pixels.
    auto* from = static_cast<wxWindow*>(e.GetEventObject());
    const wxPoint p = from == dialog ? e.GetPosition() : dialog->ScreenToClient(from->ClientToScreen(e.GetPosition()));
    RightButtonUp(h, CPoint{p.x, p.y});
    e.Skip();
  });
}

// A printable character typed where no editable box takes it reaches the framework as WM_CHAR too (one
// message per byte of its UTF-8 form); the native control still gets it.
void ForwardChar(HWND dialog, wxKeyEvent& e) {
  const wxChar ch = e.GetUnicodeKey();
  if (ch != WXK_NONE && ch >= 32 && ch != 127 && !e.ControlDown() && !e.AltDown()) {
    auto d = GetWindowState(dialog);
    auto f = d ? GetWindowState(d->focus) : std::nullopt;
    const bool editable = f && f->kind == WindowKind::kEdit && (f->style & style::kReadOnly) == 0;
    if (!editable)
      for (const char byte : FromWx(wxString(ch))) TypeChar(dialog, static_cast<unsigned char>(byte));
  }
  e.Skip();
}

wxColour ColourOf(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

int VirtualKeyOf(int wxKey) {
  if (wxKey >= 'a' && wxKey <= 'z') return wxKey - 'a' + 'A';
  if ((wxKey >= 'A' && wxKey <= 'Z') || (wxKey >= '0' && wxKey <= '9')) return wxKey;
  switch (wxKey) {
    case WXK_ESCAPE: return VK_ESCAPE;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return VK_RETURN;
    case WXK_TAB: return VK_TAB;
    case WXK_F4: return VK_F4;
    case WXK_ALT: return VK_MENU;
    default: return 0;
  }
}
}  // namespace

PopupWindow::PopupWindow(const wxRect& rect)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, rect.GetPosition(), rect.GetSize(),
              wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // An empty borderless window would be shrunk to nothing when shown; its size is fixed instead.
  SetSizeHints(rect.GetSize(), rect.GetSize());
  SetClientSize(rect.GetSize());
  Bind(wxEVT_PAINT, &PopupWindow::OnPaintEvent, this);
}

void PopupWindow::SetPicture(const wxBitmap& picture) {
  picture_ = picture;
  painted_ = false;
  Refresh(false);
}

void PopupWindow::OnPaintEvent(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (!picture_.IsOk()) return;
  dc.DrawBitmap(picture_, 0, 0);
  painted_ = true;
}

ProgressBar::ProgressBar(wxWindow* parent, const wxRect& rect)
    : wxWindow(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &ProgressBar::OnPaintEvent, this);
}

void ProgressBar::SetRangeAndValue(int range, int value) {
  range = std::max(1, range);
  value = std::clamp(value, 0, range);
  if (range == range_ && value == value_) return;
  range_ = range;
  value_ = value;
  Refresh(false);
}

void ProgressBar::OnPaintEvent(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  // A one-pixel frame, the empty part in the window colour and the done part in the selection colour.
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.DrawRectangle(0, 0, size.x, size.y);
  const long long inner = std::max(0, size.x - 2);
  const int done = static_cast<int>(inner * value_ / range_);
  if (done > 0 && size.y > 2) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    dc.DrawRectangle(1, 1, done, size.y - 2);
  }
}

WxBackend::Impl::Native* WxBackend::Impl::Find(HWND h) {
  auto it = natives.find(h.value);
  return it == natives.end() ? nullptr : &it->second;
}

wxWindow* WxBackend::Impl::TopLevelOf(HWND h) {
  Native* n = Find(h);
  if (!n) return nullptr;
  Native* top = Find(n->top);
  return top && top->window->IsShown() ? top->window : nullptr;
}

void WxBackend::Impl::CreateDialogWindow(HWND h, const WindowState& s) {
  const DialogTemplate& t = *s.dialogTemplate;
  long style = wxCAPTION;
  if (s.style & style::kSysMenu) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
  if (s.style & style::kThickFrame) style |= wxRESIZE_BORDER | wxMAXIMIZE_BOX;
  auto* dialog = new wxDialog(TopLevelOf(s.parent), wxID_ANY, ToWx(s.text), wxDefaultPosition, wxDefaultSize, style);
  natives[h.value] = Native{dialog, h, WindowKind::kDialog};
  dialog->SetFont(DialogFont(t));
  const CSize base = BaseUnits(t);
  dialog->SetClientSize(t.size.cx * base.cx / 4, t.size.cy * base.cy / 8);

  // Keys the dialog manager handles (Escape, Enter, Tab, Alt combinations) go to the framework; the
  // rest (Space on a button, arrows in a list) stay with the native control.
  dialog->Bind(wxEVT_CHAR_HOOK, [h](wxKeyEvent& e) {
    const int vk = VirtualKeyOf(e.GetKeyCode());
    if (e.AltDown() && vk != 0 && vk != VK_ESCAPE && vk != VK_RETURN && vk != VK_TAB) {
      PressSysKey(h, vk);
    } else if (!e.AltDown() && (vk == VK_ESCAPE || vk == VK_RETURN || vk == VK_TAB)) {
      PressKey(h, vk);
    } else {
      e.Skip();
    }
  });
  dialog->Bind(wxEVT_CLOSE_WINDOW, [h](wxCloseEvent& e) {
    if (!e.CanVeto()) return;
    e.Veto();
    PressCloseBox(h);
  });
  dialog->Bind(wxEVT_ICONIZE, [h](wxIconizeEvent& e) { SetMinimized(h, e.IsIconized()); });
  dialog->Bind(wxEVT_CHAR, [h](wxKeyEvent& e) { ForwardChar(h, e); });
  for (HWND child : GetChildWindows(h)) CreateControl(dialog, h, child, base);

  BindRightUp(dialog, h, dialog);
  for (wxWindow* child : dialog->GetChildren()) BindRightUp(dialog, h, child);
  if (s.style & (style::kThickFrame | style::kVScroll)) SetUpFrame(dialog, h, s);
  dialog->CentreOnScreen();
}

void WxBackend::Impl::SetUpFrame(wxDialog* dialog, HWND h, const WindowState& s) {
  if (s.style & style::kVScroll) {
    // The bar stands beside the client area the template gives, as a desktop's non-client bar does.
    auto* bar = new wxScrollBar(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    const wxSize client = dialog->GetClientSize();
    const int width = bar->GetBestSize().GetWidth();
    dialog->SetClientSize(client.GetWidth() + width, client.GetHeight());
    natives[h.value].scrollBar = bar;
    BindRightUp(dialog, h, bar);
    for (const auto type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                            wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                            wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
      bar->Bind(type, [h, bar](wxScrollEvent& e) {
        NotifyScrolled(h, bar->GetThumbPosition());
        e.Skip();
      });
  }
  if (s.style & style::kVScroll) {
    BindWheel(h, dialog);
    for (HWND child : GetChildWindows(h))
      if (Native* c = Find(child)) BindWheel(h, c->window);
  }
  dialog->Bind(wxEVT_SIZE, [this, h](wxSizeEvent& e) {
    if (Native* n = Find(h)) {
      const wxSize client = FrameClientSize(h);
      if (n->scrollBar)
        n->scrollBar->SetSize(client.GetWidth(), 0, n->scrollBar->GetBestSize().GetWidth(), client.GetHeight());
      if (client.GetWidth() > 0 && client.GetHeight() > 0) NotifyResized(h, CSize{client.GetWidth(), client.GetHeight()});
    }
    e.Skip();
  });
}

void WxBackend::Impl::BindWheel(HWND dialogHwnd, wxWindow* target) {
  target->Bind(wxEVT_MOUSEWHEEL, [this, dialogHwnd](wxMouseEvent& e) {
    Native* d = Find(dialogHwnd);
    wxScrollBar* bar = d ? d->scrollBar : nullptr;
    if (!bar || e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || e.GetWheelDelta() == 0) {
      e.Skip();
      return;
    }
    // Three rows a notch, as the desktop scrolls a list.
    const int rows = -3 * e.GetWheelRotation() / e.GetWheelDelta();
    const int last = std::max(0, bar->GetRange() - bar->GetThumbSize());
    const int pos = std::clamp(bar->GetThumbPosition() + rows, 0, last);
    if (pos == bar->GetThumbPosition()) return;
    bar->SetThumbPosition(pos);
    NotifyScrolled(dialogHwnd, pos);
  });
}

wxSize WxBackend::Impl::FrameClientSize(HWND dialogHwnd) {
  Native* n = Find(dialogHwnd);
  if (!n) return {};
  wxSize client = n->window->GetClientSize();
  if (n->scrollBar) client.SetWidth(std::max(0, client.GetWidth() - n->scrollBar->GetBestSize().GetWidth()));
  return client;
}

CSize WxBackend::Impl::BaseUnitsOf(HWND dialogHwnd) {
  auto d = GetWindowState(dialogHwnd);
  return d && d->dialogTemplate ? BaseUnits(*d->dialogTemplate) : CSize{8, 16};
}

void WxBackend::Impl::CreateNewControls(HWND dialogHwnd) {
  Native* d = Find(dialogHwnd);
  if (!d || d->kind != WindowKind::kDialog) return;
  wxWindow* dialog = d->window;
  const CSize base = BaseUnitsOf(dialogHwnd);
  for (HWND child : GetChildWindows(dialogHwnd)) {
    if (Find(child)) continue;
    CreateControl(dialog, dialogHwnd, child, base);
    Native* c = Find(child);
    if (!c) continue;
    BindRightUp(dialog, dialogHwnd, c->window);
    if (d->scrollBar) BindWheel(dialogHwnd, c->window);
  }
}

void WxBackend::Impl::ApplyRect(HWND h, const WindowState& s) {
  Native* n = Find(h);
  wxWindow* w = n->window;
  if (n->kind == WindowKind::kPopup) {
    w->SetSizeHints(s.rect.Width(), s.rect.Height(), s.rect.Width(), s.rect.Height());
    w->SetSize(s.rect.left, s.rect.top, s.rect.Width(), s.rect.Height());
    return;
  }
  const wxRect r = PixelRect(s.rect, BaseUnitsOf(n->top));
  if (n->kind != WindowKind::kDialog) {
    w->SetSize(r);
    return;
  }
  const int bar = n->scrollBar ? n->scrollBar->GetBestSize().GetWidth() : 0;
  w->SetClientSize(r.GetWidth() + bar, r.GetHeight());
}

void WxBackend::Impl::ApplyFont(Native& n, const WindowState& s) {
  if (!s.font && !n.ownFont) return;  // the dialog's font, as the control was made with
  n.ownFont = s.font.has_value();
  Native* dialog = Find(n.top);
  n.window->SetFont(s.font ? FontFor(*s.font) : dialog ? dialog->window->GetFont() : wxNullFont);
  n.window->Refresh();
}

void WxBackend::Impl::ApplyColors(Native& n, const WindowState& s) {
  if (!s.textColor && !s.backColor && !n.ownColors) return;
  n.ownColors = s.textColor || s.backColor;
  n.window->SetForegroundColour(s.textColor ? ColourOf(*s.textColor) : wxNullColour);
  n.window->SetBackgroundColour(s.backColor ? ColourOf(*s.backColor) : wxNullColour);
  n.window->Refresh();
}

void WxBackend::Impl::CreateControl(wxWindow* dialog, HWND dialogHwnd, HWND h, CSize base) {
  auto s = GetWindowState(h);
  if (!s) return;
  const wxRect r = PixelRect(s->rect, base);
  const int id = s->id;
  wxWindow* w = nullptr;
  switch (s->kind) {
    case WindowKind::kPushButton: {
      auto* b = new wxButton(dialog, wxID_ANY, ToWx(s->text), r.GetPosition(), r.GetSize());
      if (s->style & style::kDefault) b->SetDefault();
      b->Bind(wxEVT_BUTTON, [dialogHwnd, id](wxCommandEvent&) { ClickButton(dialogHwnd, id); });
      w = b;
      break;
    }
    case WindowKind::kCheckBox: {
      auto* c = new wxCheckBox(dialog, wxID_ANY, ToWx(s->text), r.GetPosition(), r.GetSize());
      c->Bind(wxEVT_CHECKBOX, [dialogHwnd, id](wxCommandEvent&) { ClickButton(dialogHwnd, id); });
      w = c;
      break;
    }
    case WindowKind::kRadioButton: {
      auto* rb = new wxRadioButton(dialog, wxID_ANY, ToWx(s->text), r.GetPosition(), r.GetSize(),
                                   (s->style & style::kGroup) ? wxRB_GROUP : 0);
      rb->Bind(wxEVT_RADIOBUTTON, [dialogHwnd, id](wxCommandEvent&) { ClickButton(dialogHwnd, id); });
      w = rb;
      break;
    }
    case WindowKind::kGroupBox:
      w = new wxStaticBox(dialog, wxID_ANY, ToWx(s->text), r.GetPosition(), r.GetSize());
      break;
    case WindowKind::kLabel:
      w = new wxStaticText(dialog, wxID_ANY, ToWx(s->text), r.GetPosition(), r.GetSize(),
                           wxST_NO_AUTORESIZE | ((s->style & style::kBigText) ? wxALIGN_CENTRE_HORIZONTAL : 0));
      break;
    case WindowKind::kEdit: {
      long st = (s->style & style::kReadOnly) ? wxTE_READONLY : 0;
      st |= (s->style & style::kBorder) ? wxBORDER_SUNKEN : wxBORDER_NONE;
      auto* edit = new wxTextCtrl(dialog, wxID_ANY, ToWx(s->text), r.GetPosition(), r.GetSize(), st);
      // What the user types becomes the model's text; the model's own changes come back without this event.
      edit->Bind(wxEVT_TEXT, [h, edit](wxCommandEvent&) { EditTextChanged(h, FromWx(edit->GetValue())); });
      w = edit;
      break;
    }
    case WindowKind::kComboBox: {
      // The template's height is that of the dropped list; the closed box takes its natural height.
      auto* c = new wxChoice(dialog, wxID_ANY, r.GetPosition(), wxSize(r.GetWidth(), -1));
      c->Bind(wxEVT_CHOICE, [dialogHwnd, id](wxCommandEvent& e) { SelectComboItem(dialogHwnd, id, e.GetSelection()); });
      w = c;
      break;
    }
    case WindowKind::kProgressBar:
      w = new ProgressBar(dialog, r);
      break;
    case WindowKind::kDialog:
    case WindowKind::kPopup:
      return;
  }
  // A check box or radio button whose text is wider than its rectangle keeps its height and shows all of
  // its text: the toolkit cannot draw it narrower than its text.
  if (s->kind == WindowKind::kCheckBox || s->kind == WindowKind::kRadioButton)
    w->SetSize(std::max(r.GetWidth(), w->GetBestSize().GetWidth()), r.GetHeight());
  natives[h.value] = Native{w, dialogHwnd, s->kind};
  w->Bind(wxEVT_CHAR, [dialogHwnd](wxKeyEvent& e) { ForwardChar(dialogHwnd, e); });
  w->Bind(wxEVT_SET_FOCUS, [this, h](wxFocusEvent& e) {
    if (!syncingFocus) {
      syncingFocus = true;
      SetFocus(h);
      syncingFocus = false;
    }
    e.Skip();
  });
  ApplyAll(h);
}

void WxBackend::Impl::CreatePopup(HWND h, const WindowState& s) {
  auto* popup = new PopupWindow(wxRect(s.rect.left, s.rect.top, s.rect.Width(), s.rect.Height()));
  natives[h.value] = Native{popup, h, WindowKind::kPopup};
}

void WxBackend::Impl::ApplyAll(HWND h) {
  for (Change c : {Change::kText, Change::kEnabled, Change::kItems, Change::kSelection, Change::kRange, Change::kPos,
                   Change::kCheck, Change::kFont, Change::kColors, Change::kAccessibleName, Change::kVisible})
    Apply(h, c);
}

void WxBackend::Impl::Apply(HWND h, Change change) {
  Native* n = Find(h);
  if (!n) return;
  auto s = GetWindowState(h);
  if (!s) return;
  wxWindow* w = n->window;
  auto* top = dynamic_cast<wxTopLevelWindow*>(w);
  switch (change) {
    case Change::kText:
      if (top) {
        top->SetTitle(ToWx(s->text));
      } else if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) {
        edit->ChangeValue(ToWx(s->text));
        edit->SetInsertionPointEnd();  // a long path shows its file name, as an auto-scrolled box does
      } else {
        w->SetLabel(ToWx(s->text));
      }
      break;
    case Change::kEnabled:
      w->Enable(s->enabled);
      break;
    case Change::kVisible:
      if (w->IsShown() == s->visible) break;
      w->Show(s->visible);
      if (n->kind == WindowKind::kPopup && s->visible) Apply(h, Change::kRect);
      if (top && s->visible) {
        top->Raise();
        Apply(h, Change::kFocus);
      }
      break;
    case Change::kItems:
      if (auto* choice = dynamic_cast<wxChoice*>(w)) {
        choice->Clear();
        for (const ComboItem& item : s->items) choice->Append(ToWx(item.text));
        choice->SetSelection(s->curSel >= 0 && s->curSel < static_cast<int>(s->items.size()) ? s->curSel : wxNOT_FOUND);
      }
      break;
    case Change::kSelection:
      if (auto* choice = dynamic_cast<wxChoice*>(w))
        choice->SetSelection(s->curSel >= 0 && s->curSel < static_cast<int>(choice->GetCount()) ? s->curSel
                                                                                                  : wxNOT_FOUND);
      break;
    case Change::kRange:
    case Change::kPos:
      if (auto* bar = dynamic_cast<ProgressBar*>(w)) {
        bar->SetRangeAndValue(s->rangeMax - s->rangeMin, s->pos - s->rangeMin);
        if (change == Change::kPos) KeepAlive(false);
      }
      break;
    case Change::kCheck:
      if (auto* check = dynamic_cast<wxCheckBox*>(w)) check->SetValue(s->check != 0);
      // A native radio button is unchecked by checking another of its group.
      if (auto* radio = dynamic_cast<wxRadioButton*>(w); radio && s->check != 0) radio->SetValue(true);
      break;
    case Change::kIcon:
      if (top && s->bigIcon) top->SetIcons(Icons(s->bigIcon->resourceId));
      break;
    case Change::kCloseItem:
      if (top) top->EnableCloseButton(s->closeItemEnabled);
      break;
    case Change::kFocus:
      if (Native* f = Find(s->focus); f && !syncingFocus && w->IsShown()) {
        syncingFocus = true;
        f->window->SetFocus();
        syncingFocus = false;
      }
      break;
    case Change::kRect:
      ApplyRect(h, *s);
      break;
    case Change::kMinimized:
      if (top && top->IsIconized() != s->minimized) top->Iconize(s->minimized);
      break;
    case Change::kChildren:
      CreateNewControls(h);
      break;
    case Change::kFont:
      ApplyFont(*n, *s);
      break;
    case Change::kColors:
      ApplyColors(*n, *s);
      break;
    case Change::kAccessibleName: {
      if (s->accessibleName.empty() && !n->ownName) break;
      n->ownName = !s->accessibleName.empty();
      const wxString name = ToWx(n->ownName ? s->accessibleName : s->text);
      w->SetName(name);
      w->SetHelpText(n->ownName ? name : wxString());
#ifdef __WXGTK__
      // GTK's accessibility reads no window name; it gives a widget's tooltip as its description.
      if (n->ownName) w->SetToolTip(name);
      else w->UnsetToolTip();
#endif
      break;
    }
    case Change::kScroll:
      if (n->scrollBar) n->scrollBar->SetScrollbar(s->scrollPos, s->scrollPage, s->scrollRange, s->scrollPage);
      break;
  }
}

}  // namespace ui::wx
