// Start and end of wxWidgets around the framework: the toolkit's application object does nothing of its
// own (no command-line parsing: the updater reads its command line itself), and an event loop is made
// active so that the backend can wait in it and yield to it.
#include <wx/evtloop.h>

#include "ui/wx/wx_impl.h"
#include "ui/wx/wx_session.h"

namespace ui::wx {
namespace {
class ToolkitApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

wxGUIEventLoop* g_loop = nullptr;
}  // namespace

WxSession::WxSession(int& argc, char** argv) {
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
