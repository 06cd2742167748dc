// Two small dialog templates of the framework's own tests, registered by the fixtures that use them.
#pragma once
#include "ui/dialog_template.h"
#include "ui/message_box.h"

namespace test_ui {
using ui::RectXYWH;
using ui::WindowKind;
namespace s = ui::style;

// A command dialog: a hidden, disabled OK, "&Exit" (Cancel, the default button), a choice list, a progress
// bar and "&Run"; an edit box and two buttons stay hidden. Dialog units as a desktop dialog has them.
inline constexpr int kCommandDialog = 7;
inline constexpr int kNote = 10;
inline constexpr int kBrowse = 11;
inline constexpr int kBar = 12;
inline constexpr int kRun = 13;
inline constexpr int kChoice = 14;
inline constexpr int kMore = 15;

inline constexpr ui::ControlTemplate kCommandControls[] = {
    {WindowKind::kPushButton, ui::IDOK, "OK", RectXYWH(195, 5, 50, 14), s::kDisabled},
    {WindowKind::kPushButton, ui::IDCANCEL, "&Exit", RectXYWH(258, 84, 50, 14), s::kDefault | s::kTabStop | s::kVisible},
    {WindowKind::kEdit, kNote, "", RectXYWH(6, 89, 195, 15), s::kTabStop | s::kBorder},
    {WindowKind::kPushButton, kBrowse, "Open", RectXYWH(215, 88, 35, 14), s::kTabStop},
    {WindowKind::kProgressBar, kBar, "", RectXYWH(13, 60, 295, 14), s::kSmooth | s::kBorder | s::kVisible},
    {WindowKind::kPushButton, kRun, "&Run", RectXYWH(195, 84, 55, 14), s::kTabStop | s::kVisible},
    {WindowKind::kLabel, ui::IDC_STATIC, "Choice:", RectXYWH(15, 36, 45, 11), s::kVisible},
    {WindowKind::kComboBox, kChoice, "", RectXYWH(65, 34, 60, 63), s::kDropDownList | s::kVScroll | s::kTabStop | s::kVisible},
    {WindowKind::kPushButton, kMore, "More", RectXYWH(250, 5, 60, 14), s::kTabStop},
    {WindowKind::kLabel, ui::IDC_STATIC, "Progress", RectXYWH(15, 49, 80, 8), s::kVisible},
};

inline const ui::DialogTemplate kCommand = {
    kCommandDialog, "Command", "Arial", 9, s::kPopup | s::kCaption | s::kSysMenu | s::kModalFrame,
    ui::CSize{322, 113}, kCommandControls,
};

// An options dialog: "Set" (OK, default) and "Cancel"; the group marks start the radio groups
// {kFast, kSlow, kMedium} (kSlow hidden and disabled) and {kOneStop, kTwoStop}, and a label after the
// check boxes starts a group of its own.
inline constexpr int kOptionsDialog = 8;
inline constexpr int kFast = 21;
inline constexpr int kSlow = 22;
inline constexpr int kMedium = 23;
inline constexpr int kOneStop = 24;
inline constexpr int kTwoStop = 25;
inline constexpr int kPlain = 26;
inline constexpr int kOwnFile = 27;
inline constexpr int kPath = 28;
inline constexpr int kPick = 29;

inline constexpr ui::DWORD kRadio = s::kAuto | s::kVisible;
inline constexpr ui::DWORD kCheck = s::kAuto | s::kTabStop | s::kVisible;

inline constexpr ui::ControlTemplate kOptionsControls[] = {
    {WindowKind::kPushButton, ui::IDOK, "Set", RectXYWH(65, 257, 50, 14), s::kDefault | s::kTabStop | s::kVisible},
    {WindowKind::kPushButton, ui::IDCANCEL, "Cancel", RectXYWH(140, 257, 50, 14), s::kTabStop | s::kVisible},
    {WindowKind::kGroupBox, ui::IDC_STATIC, "Speed", RectXYWH(5, 5, 240, 64), s::kVisible},
    {WindowKind::kRadioButton, kFast, "Fast", RectXYWH(7, 29, 110, 15), kRadio | s::kGroup},
    {WindowKind::kRadioButton, kSlow, "Slow", RectXYWH(125, 49, 110, 15), s::kAuto | s::kDisabled},
    {WindowKind::kRadioButton, kMedium, "Medium", RectXYWH(7, 13, 110, 15), kRadio},
    {WindowKind::kRadioButton, kOneStop, "One", RectXYWH(10, 83, 115, 15), kRadio | s::kGroup},
    {WindowKind::kRadioButton, kTwoStop, "Two", RectXYWH(10, 99, 115, 15), kRadio},
    {WindowKind::kCheckBox, kPlain, "Plain", RectXYWH(9, 135, 100, 15), kCheck},
    {WindowKind::kCheckBox, kOwnFile, "Own file", RectXYWH(9, 173, 175, 15), kCheck},
    {WindowKind::kEdit, kPath, "", RectXYWH(9, 190, 196, 13), s::kReadOnly | s::kBorder | s::kAutoHScroll | s::kTabStop | s::kVisible},
    {WindowKind::kLabel, ui::IDC_STATIC, "Note", RectXYWH(5, 218, 240, 25), s::kGroup | s::kVisible},
    {WindowKind::kPushButton, kPick, "Pick", RectXYWH(210, 189, 30, 15), s::kTabStop | s::kVisible},
};

inline const ui::DialogTemplate kOptions = {
    kOptionsDialog, "Options", "Arial", 8, s::kPopup | s::kCaption | s::kSysMenu | s::kModalFrame,
    ui::CSize{252, 278}, kOptionsControls,
};

inline void RegisterTestTemplates() {
  ui::RegisterDialogTemplate(kCommand);
  ui::RegisterDialogTemplate(kOptions);
}

}  // namespace test_ui
