// The points where a window-test driver (testing/wx) plugs into the wx backend: answers for message boxes
// and file dialogs, an abort of the modal loops, keys held on the driver's say, and a record of the boxes
// and popups shown. A real program sets no hooks; the backend then asks the operator and the keyboard.
#pragma once
#include <optional>
#include <string>

#include "ui/file_dialog.h"
#include "ui/types.h"

namespace ui::wx {

// One message box as it was asked for, and how it ended.
struct BoxRecord {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type = 0;
  int answer = 0;
};

// One popup picture put on screen: where the popup stood and whether the picture reached the screen.
struct PopupRecord {
  CRect rect;
  bool painted = false;
};

// Called on the UI thread only.
class WxTestHooks {
 public:
  virtual ~WxTestHooks() = default;

  // True: every message box, once it has been on screen for a moment, is ended with what AnswerBox
  // returns (IDOK or IDCANCEL; 0 = AnswerBox has ended it some other way).
  virtual bool AnswersBoxes() const = 0;
  virtual int AnswerBox(const BoxRecord& box) = 0;
  // True: no file dialog is shown; AnswerFile chooses the file (nothing = cancelled).
  virtual bool AnswersFiles() const = 0;
  virtual std::optional<std::string> AnswerFile(const FileDialogRequest& request) = 0;
  // While true, every modal loop gives up (kModalFailed) at its next idle moment.
  virtual bool Aborting() const = 0;
  // A key reported as held (or released) whatever the keyboard says; nothing = the keyboard.
  virtual std::optional<bool> KeyOverride(int virtualKey) const = 0;

  // Every box once it has ended, and every popup picture once it is on screen, in order.
  virtual void BoxEnded(const BoxRecord& box) = 0;
  virtual void PopupPainted(const PopupRecord& popup) = 0;
  // After each repaint during a long wait (Backend::Repaint): the only moment a driver runs while the UI
  // thread waits, since timers and input wait too.
  virtual void Repainted() {}
};

}  // namespace ui::wx
