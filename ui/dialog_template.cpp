// The registered dialog templates, by id.
#include "ui/dialog_template.h"

#include <map>
#include <mutex>

namespace ui {
namespace {
// Maps template ids to the addresses of registered templates, with one mutex guarding both
// registration and lookup.
std::mutex g_mu;
std::map<int, const DialogTemplate*>& Templates() {
  // Constructed on first use, so registrations made during static initialisation find it ready.
  static std::map<int, const DialogTemplate*> templates;
  return templates;
}
}  // namespace

void RegisterDialogTemplate(const DialogTemplate& tmpl) {
  std::lock_guard lk(g_mu);
  Templates()[tmpl.id] = &tmpl;
}

const DialogTemplate* FindDialogTemplate(int id) {
  std::lock_guard lk(g_mu);
  auto it = Templates().find(id);
  return it == Templates().end() ? nullptr : it->second;
}

}  // namespace ui
