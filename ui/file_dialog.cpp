// The file-open dialog, answered by the backend.
#include "ui/file_dialog.h"

#include <cctype>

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

std::string CaseBlindPattern(std::string_view pattern) {
  std::string out;
  bool inClass = false;  // a bracket expression of the pattern's own is copied as it stands
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (inClass) {
      out += c;
      if (c == ']') inClass = false;
    } else if (c == '[') {
      inClass = true;
      out += c;
      // A ']' right after the opening bracket (or after its negation) belongs to the class.
      if (i + 1 < pattern.size() && (pattern[i + 1] == '!' || pattern[i + 1] == '^')) out += pattern[++i];
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') out += pattern[++i];
    } else if (c == '\\' && i + 1 < pattern.size()) {
      out += c;
      out += pattern[++i];
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      out += '[';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace ui
