// Start and end of wxWidgets around the framework: the toolkit's application object does nothing of its
// own (no command-line parsing: the program reads its command line itself), and an event loop is made
// active so that the backend can wait in it and yield to it.
#include <wx/evtloop.h>

#include <cstdio>

#include "ui/wx/wx_impl.h"
#include "ui/wx/wx_session.h"

namespace ui::wx {
namespace {
class ToolkitApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

wxGUIEventLoop* g_loop = nullptr;

// A toolkit assertion is reported on the error stream and the program goes on: work in progress must not
// stop for a diagnostic of the window toolkit.
void ReportAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  std::fprintf(stderr, "toolkit assertion %s:%d %s: %s %s\n", file.utf8_str().data(), line, func.utf8_str().data(),
               cond.utf8_str().data(), msg.utf8_str().data());
}
}  // namespace

WxSession::WxSession(int& argc, char** argv) {
  wxSetAssertHandler(ReportAssert);
  wxApp::SetInstance(new ToolkitApp);
  if (!wxEntryStart(argc, argv)) {
    return;  // no display; wxEntryStart has cleaned up after itself
  }
  if (!wxTheApp->CallOnInit()) {
    wxEntryCleanup();
    return;
  }
  wxInitAllImageHandlers();
  g_loop = new wxGUIEventLoop;
  wxEventLoopBase::SetActive(g_loop);
  backend_ = std::make_unique<WxBackend>();
  SetBackend(backend_.get());
  ok_ = true;
}

WxSession::~WxSession() {
  if (!ok_) return;
  SetBackend(nullptr);
  backend_.reset();
  if (wxTheApp) wxTheApp->ProcessIdle();  // lets windows scheduled for deletion go
  wxEventLoopBase::SetActive(nullptr);
  delete g_loop;
  g_loop = nullptr;
  wxEntryCleanup();
}

}  // namespace ui::wx
