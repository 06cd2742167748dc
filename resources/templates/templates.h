// The updater's window resources: its dialog templates and the title of its own message boxes.
#pragma once
#include "ui/dialog_template.h"

namespace res {

extern const ui::DialogTemplate kDialog102;
extern const ui::DialogTemplate kDialog103;

// The caption of the boxes the program shows in its own name (ui::AppMessageBox).
inline constexpr const char* kAppTitle = "HLX-520 Updater";

// Registers the templates above with the window framework. The dialogs built on them call it when they
// are constructed; calling it again changes nothing.
void RegisterDialogTemplates();

}  // namespace res
