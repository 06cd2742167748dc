// Looks dialog templates up by resource id.
#include "resources/templates/templates.h"

namespace ui {
const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate* t : {&res::kDialog102, &res::kDialog103})
    if (t->id == id) return t;
  return nullptr;
}
}  // namespace ui
