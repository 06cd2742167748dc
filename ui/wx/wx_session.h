// wxWidgets for the life of a scope: the toolkit initialised (display opened), an event loop made
// active, and the WxBackend installed as the window framework's backend on this thread.
#pragma once
#include <memory>

#include "ui/wx/wx_backend.h"

namespace ui::wx {

class WxSession {
 public:
  // argc/argv may lose the toolkit's own options (such as --display). Ok() tells whether a display
  // could be opened; without one nothing else may be used.
  WxSession(int& argc, char** argv);
  ~WxSession();
  WxSession(const WxSession&) = delete;
  WxSession& operator=(const WxSession&) = delete;

  bool Ok() const { return ok_; }
  WxBackend& Backend() { return *backend_; }

 private:
  bool ok_ = false;
  std::unique_ptr<WxBackend> backend_;
};

}  // namespace ui::wx
