// Registers the updater's dialog templates with the window framework.
#include "resources/templates/templates.h"

namespace res {
void RegisterDialogTemplates() {
  ui::RegisterDialogTemplate(kDialog102);
  ui::RegisterDialogTemplate(kDialog103);
}
}  // namespace res
