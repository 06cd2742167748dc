// The backend's message box: drawn by us rather than left to the toolkit's own dialog, which on some
// platforms drops the icon and sizes itself to the text so that the window manager cuts the caption.
#pragma once
#include <wx/dialog.h>

#include "ui/types.h"

namespace ui::wx {

class MessageBoxDialog : public wxDialog {
 public:
  // `type` is the framework's MB_ button and icon flags. ShowModal() returns wxID_OK or wxID_CANCEL.
  MessageBoxDialog(wxWindow* parent, const wxString& text, const wxString& caption, UINT type);

 private:
  int escapeAnswer_;
};

}  // namespace ui::wx
