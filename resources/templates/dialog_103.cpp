// Template 103: the Special Settings dialog. Template order is the tab order; the group marks start the
// radio groups {1011, 1012, 1019} and {1013, 1014}; the label after them starts a group of its own.
#include "resources/templates/resource_ids.h"
#include "resources/templates/templates.h"
#include "ui/message_box.h"

namespace res {
namespace {
using ui::RectXYWH;
using ui::WindowKind;
namespace s = ui::style;

// Leaves out kTabStop, which kCheck has. kGroup is added only on the row that opens a radio group.
constexpr ui::DWORD kRadio = s::kAuto | s::kVisible;
constexpr ui::DWORD kCheck = s::kAuto | s::kTabStop | s::kVisible;

// A group runs from one kGroup row to the next, so moving a row can move a button into another
// group. The first holds 57600, 19200 and 38400 in that order, although 38400 is drawn on top (y
// 13 against 29). The 19200 row spells out its styles instead of using kRadio, because it is
// disabled and lacks kVisible. The path edit is read only and ends at x 205, just left of Refer at
// 210.
constexpr ui::ControlTemplate kControls[] = {
    {WindowKind::kPushButton, ui::IDOK, "Set", RectXYWH(65, 257, 50, 14), s::kDefault | s::kTabStop | s::kVisible},
    {WindowKind::kPushButton, ui::IDCANCEL, "Cancel", RectXYWH(140, 257, 50, 14), s::kTabStop | s::kVisible},
    {WindowKind::kGroupBox, ui::IDC_STATIC, "Baud Rate", RectXYWH(5, 5, 240, 64), s::kVisible},
    {WindowKind::kRadioButton, IDC_BAUD_57600, "57600 bps", RectXYWH(7, 29, 110, 15), kRadio | s::kGroup},
    {WindowKind::kRadioButton, IDC_BAUD_19200, "19200 bps", RectXYWH(125, 49, 110, 15), s::kAuto | s::kDisabled},
    {WindowKind::kRadioButton, IDC_BAUD_38400, "38400 bps", RectXYWH(7, 13, 110, 15), kRadio},
    {WindowKind::kRadioButton, IDC_STOP_BIT_1, "Stop bit 1", RectXYWH(10, 83, 115, 15), kRadio | s::kGroup},
    {WindowKind::kRadioButton, IDC_STOP_BIT_2, "Stop bit 2", RectXYWH(10, 99, 115, 15), kRadio},
    {WindowKind::kGroupBox, ui::IDC_STATIC, "Encryption", RectXYWH(5, 123, 240, 35), s::kVisible},
    {WindowKind::kCheckBox, IDC_PLAIN_LINK, "Unencrypted communication", RectXYWH(9, 135, 100, 15), kCheck},
    {WindowKind::kGroupBox, ui::IDC_STATIC, "Hex file", RectXYWH(5, 163, 240, 50), s::kVisible},
    {WindowKind::kCheckBox, IDC_USE_OWN_FILE, "Use my Hex/Mot file", RectXYWH(9, 173, 175, 15), kCheck},
    {WindowKind::kEdit, IDC_OWN_FILE_PATH, "", RectXYWH(9, 190, 196, 13),
     s::kReadOnly | s::kBorder | s::kAutoHScroll | s::kTabStop | s::kVisible},
    {WindowKind::kLabel, ui::IDC_STATIC,
     "This Baud Rate is used after PC reeives SYN from the radio.\nThis Stop Bit is used after PC receives SYN from the radio.",
     RectXYWH(5, 218, 240, 25), s::kGroup | s::kVisible},
    {WindowKind::kPushButton, IDC_REFER, "Refer", RectXYWH(210, 189, 30, 15), s::kTabStop | s::kVisible},
    {WindowKind::kGroupBox, ui::IDC_STATIC, "Stop Bit", RectXYWH(5, 73, 240, 45), s::kVisible},
};
}  // namespace

// Unlike the main dialog, this one has no kAppWindow style. The button row ends at y 271 and the
// group boxes at x 245, so a control added below or beside them needs a larger size than 252 by
// 278.
const ui::DialogTemplate kDialog103 = {
    IDD_SPECIAL_SETTINGS,
    "Special Settings",
    "MS Sans Serif",
    8,
    s::kPopup | s::kCaption | s::kSysMenu | s::kModalFrame,
    ui::CSize{252, 278},
    kControls,
};

}  // namespace res
