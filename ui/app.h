// The application object and its start-up routine.
#pragma once
#include <string>
#include <vector>

#include "ui/system.h"

namespace ui {

class CWnd;

class CWinApp {
 public:
  CWinApp();  // becomes the application object (the last one constructed)
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The start-up routine. Returning false ends the application once it returns.
  virtual bool InitInstance() { return false; }
  virtual int ExitInstance() { return exitCode_; }
  void SetExitCode(int code) { exitCode_ = code; }

  HICON LoadIcon(int resourceId) const { return ui::LoadIcon(resourceId); }
  HCURSOR LoadStandardCursor(int id) const { return ui::LoadCursor(id); }

  CWnd* m_pMainWnd = nullptr;

 private:
  int exitCode_ = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// Records the command line, runs app.InitInstance() and then ExitInstance(); returns its exit code.
int RunApplication(CWinApp& app, int argc, const char* const* argv);

// The process's command line: the program name first, then the arguments.
const std::vector<std::string>& CommandLine();
void SetCommandLine(std::vector<std::string> args);

}  // namespace ui
