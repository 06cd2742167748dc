// The application object and the command line.
#include "ui/app.h"

#include <atomic>
#include <mutex>

#include "ui/window.h"

namespace ui {
namespace {
// Holds the process-wide application pointer and the stored command line. RunApplication stores
// the arguments before it calls InitInstance, so start-up code can already read CommandLine, and
// ExitInstance then supplies the exit code.
std::atomic<CWinApp*> g_app{nullptr};
std::mutex g_cmdMu;
std::vector<std::string>& Args() {
  static std::vector<std::string> args;
  return args;
}
}  // namespace

CWinApp::CWinApp() { g_app = this; }
CWinApp::~CWinApp() {
  CWinApp* self = this;
  // Clears the pointer only if it still names this object, so destroying an earlier application
  // leaves a later one registered.
  g_app.compare_exchange_strong(self, nullptr);
}

CWinApp* AfxGetApp() { return g_app.load(); }

CWnd* AfxGetMainWnd() {
  CWinApp* app = g_app.load();
  return app ? app->m_pMainWnd : nullptr;
}

int RunApplication(CWinApp& app, int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  SetCommandLine(std::move(args));
  app.InitInstance();
  return app.ExitInstance();
}

const std::vector<std::string>& CommandLine() {
  std::lock_guard lk(g_cmdMu);
  return Args();
}

void SetCommandLine(std::vector<std::string> args) {
  std::lock_guard lk(g_cmdMu);
  Args() = std::move(args);
}

}  // namespace ui
