// The file-open dialog. The filter uses the "Label|pattern|Label|pattern||" form ("MOT File(*.mot)|*.mot||").
#pragma once
#include <string>
#include <string_view>

#include "ui/types.h"

namespace ui {

class CWnd;

struct FileDialogRequest {
  bool open = true;
  std::string defaultExtension;  // empty = none
  std::string fileName;          // initial file name; empty = none
  std::string filter;
  HWND owner;
};

// A glob pattern that matches what `pattern` matches in any letter case ("*.mot" -> "*.[mM][oO][tT]"):
// a filter written for case-blind file names must not hide FW.MOT where names keep their case.
std::string CaseBlindPattern(std::string_view pattern);

class CFileDialog {
 public:
  CFileDialog(bool openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
              DWORD flags = 0, const char* filter = nullptr, CWnd* parent = nullptr);
  // IDOK with a path chosen, IDCANCEL when cancelled.
  int DoModal();
  std::string GetPathName() const { return path_; }
  const FileDialogRequest& Request() const { return request_; }

 private:
  FileDialogRequest request_;
  std::string path_;
};

}  // namespace ui
