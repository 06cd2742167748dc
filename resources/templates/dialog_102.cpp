// Template 102: the updater's main dialog. Template order is the tab order.
#include "resources/templates/resource_ids.h"
#include "resources/templates/templates.h"
#include "ui/message_box.h"

namespace res {
namespace {
using ui::RectXYWH;
using ui::WindowKind;
namespace s = ui::style;

// Open spans x 215 to 250 and y 88 to 102, so it lies over Write (195 to 250, 84 to 98); they do
// not clash because the Open row carries no kVisible. The combo box runs from y 34 to 97, across
// the progress bar at 60, since a drop-down's height in Win32-style templates counts its opened
// list.
constexpr ui::ControlTemplate kControls[] = {
    {WindowKind::kPushButton, ui::IDOK, "OK", RectXYWH(195, 5, 50, 14), s::kDisabled},
    {WindowKind::kPushButton, ui::IDCANCEL, "&Exit", RectXYWH(258, 84, 50, 14), s::kDefault | s::kTabStop | s::kVisible},
    {WindowKind::kEdit, IDC_HIDDEN_EDIT, "", RectXYWH(6, 89, 195, 15), s::kTabStop | s::kBorder},
    {WindowKind::kPushButton, IDC_OPEN, "Open", RectXYWH(215, 88, 35, 14), s::kTabStop},
    {WindowKind::kProgressBar, IDC_PROGRESS, "", RectXYWH(13, 60, 295, 14), s::kSmooth | s::kBorder | s::kVisible},
    {WindowKind::kPushButton, IDC_WRITE, "&Write", RectXYWH(195, 84, 55, 14), s::kTabStop | s::kVisible},
    {WindowKind::kLabel, ui::IDC_STATIC, "Com Port:", RectXYWH(15, 36, 45, 11), s::kVisible},
    {WindowKind::kComboBox, IDC_COMBO_PORT, "", RectXYWH(65, 34, 60, 63),
     s::kDropDownList | s::kVScroll | s::kTabStop | s::kVisible},
    {WindowKind::kPushButton, IDC_SPECIAL_SETTINGS, "Special Settings", RectXYWH(250, 5, 60, 14), s::kTabStop},
    {WindowKind::kLabel, ui::IDC_STATIC, "Progress", RectXYWH(15, 49, 80, 8), s::kVisible},
};
}  // namespace

// The extern declaration in templates.h gives this const object external linkage, which
// templates.cpp needs to link against it. The controls reach 310 across and 104 down, inside the
// 322 by 113 client area.
const ui::DialogTemplate kDialog102 = {
    IDD_UPDATER_DIALOG,
    "HLX-520_Updater",  // replaced by the start-up title
    "Arial Black",
    9,
    s::kPopup | s::kCaption | s::kSysMenu | s::kModalFrame | s::kAppWindow,
    ui::CSize{322, 113},
    kControls,
};

}  // namespace res
