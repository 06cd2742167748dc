// The file-open dialog, answered by the backend.
#include "ui/file_dialog.h"

#include "ui/backend.h"
#include "ui/message_box.h"

namespace ui {

CFileDialog::CFileDialog(bool openFileDialog, const char* defaultExtension, const char* fileName, DWORD,
                         const char* filter, CWnd* parent) {
  request_.open = openFileDialog;
  request_.defaultExtension = defaultExtension ? defaultExtension : "";
  request_.fileName = fileName ? fileName : "";
  request_.filter = filter ? filter : "";
  request_.owner = parent ? parent->m_hWnd : HWND{};
}

int CFileDialog::DoModal() {
  auto chosen = GetBackend().FileOpenDialog(request_);
  if (!chosen || chosen->empty()) return IDCANCEL;
  path_ = *chosen;
  return IDOK;
}

}  // namespace ui
