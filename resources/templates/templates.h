// The dialog templates built into the program.
#pragma once
#include "ui/dialog_template.h"

namespace res {
extern const ui::DialogTemplate kDialog102;
extern const ui::DialogTemplate kDialog103;
}  // namespace res
