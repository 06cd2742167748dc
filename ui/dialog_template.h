// Dialog templates: the controls of a dialog as data (kind, id, text, rectangle in dialog units, style),
// in template order, which is also the tab order. A program registers its templates at start-up; the
// framework holds none of its own.
#pragma once
#include <span>
#include <string_view>

#include "ui/types.h"
#include "ui/window.h"

namespace ui {

struct ControlTemplate {
  WindowKind kind;
  int id;                 // IDC_STATIC for labels and group boxes
  std::string_view text;
  CRect rect;             // dialog units
  DWORD style;            // ui::style bits; kVisible / kDisabled give the initial state
};

struct DialogTemplate {
  int id;
  std::string_view caption;
  std::string_view fontFace;
  int pointSize;
  DWORD style;
  CSize size;             // dialog units
  std::span<const ControlTemplate> controls;
};

// Makes `tmpl` the template of the dialogs with its id; a later registration of the same id replaces it.
// Only the address is kept: the template must outlive every dialog built from it (programs register
// their constant templates). Any thread.
void RegisterDialogTemplate(const DialogTemplate& tmpl);
// The template registered with this id, or null.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace ui
