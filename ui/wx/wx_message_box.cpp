#include "ui/wx/wx_message_box.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

#include "ui/message_box.h"

namespace ui::wx {
namespace {
constexpr int kMargin = 12;  // around the content, between icon and text, above the buttons

// The themed icon a box of this type shows; empty for a box without an icon.
wxArtID IconArt(UINT type) {
  switch (type & 0xF0u) {
    case MB_ICONSTOP: return wxART_ERROR;
    case MB_ICONQUESTION: return wxART_QUESTION;
    case MB_ICONWARNING: return wxART_WARNING;
    case MB_ICONINFORMATION: return wxART_INFORMATION;
    default: return {};
  }
}

// The least width of a top-level window whose title bar shows `caption` whole, beside the window
// manager's buttons; the title font is not ours to know, so this errs on the wide side.
int CaptionWidth(wxWindow* window, const wxString& caption) {
  // Title fonts are usually the interface font in bold, often a size larger.
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
  font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.25);
  int width = 0;
  int height = 0;
  window->GetTextExtent(caption.empty() ? wxString("M") : caption, &width, &height, nullptr, nullptr, &font);
  const int bar = 2 * height;  // a title bar's height; its buttons and icon are about as wide
  return width + 4 * bar + 2 * kMargin;
}
}  // namespace

MessageBoxDialog::MessageBoxDialog(wxWindow* parent, const wxString& text, const wxString& caption, UINT type)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      escapeAnswer_((type & 0x0Fu) == MB_OKCANCEL ? wxID_CANCEL : wxID_OK) {
  auto* content = new wxBoxSizer(wxHORIZONTAL);
  if (const wxArtID art = IconArt(type); !art.empty())
    content->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmapBundle(art, wxART_MESSAGE_BOX)), 0,
                 wxRIGHT | wxALIGN_TOP, kMargin);
  // The text is shown as it stands: an '&' in it is a character, not a mnemonic.
  auto* label = new wxStaticText(this, wxID_ANY, wxControl::EscapeMnemonics(text));
  // A long line wraps, as a box on a small screen would; the text's own line breaks stay.
  const wxDisplay display(static_cast<const wxWindow*>(parent ? parent : this));
  label->Wrap(std::max(300, display.GetClientArea().width / 2));
  content->Add(label, 1, wxALIGN_CENTER_VERTICAL);

  auto* buttons = new wxStdDialogButtonSizer();
  auto* ok = new wxButton(this, wxID_OK, "OK");
  buttons->AddButton(ok);
  if ((type & 0x0Fu) == MB_OKCANCEL) buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
  buttons->Realize();  // puts the buttons in the platform's order

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(content, 1, wxALL | wxEXPAND, kMargin);
  top->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, kMargin);
  SetSizer(top);
  top->SetMinSize(wxSize(CaptionWidth(this, caption), -1));
  top->SetSizeHints(this);

  ok->SetDefault();
  ok->SetFocus();
  // Escape and the close box give the box's cancel answer: Cancel where there is one, else OK.
  SetEscapeId(escapeAnswer_);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(escapeAnswer_); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { EndModal(e.GetId() == wxID_OK ? wxID_OK : wxID_CANCEL); });
  CentreOnParent();
}

}  // namespace ui::wx
