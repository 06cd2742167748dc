// Resource ids of the updater's windows: dialog templates, their controls, the icon and the splash picture.
#pragma once

namespace res {

inline constexpr int IDD_UPDATER_DIALOG = 102;
inline constexpr int IDD_SPECIAL_SETTINGS = 103;
inline constexpr int IDR_MAINFRAME = 152;   // the application icon
inline constexpr int IDB_SPLASH = 165;      // the splash picture, 438 x 270

// Main dialog (template 102). IDOK (1) is a hidden button; IDCANCEL (2) is "&Exit".
inline constexpr int IDC_HIDDEN_EDIT = 1000;
inline constexpr int IDC_OPEN = 1001;
inline constexpr int IDC_PROGRESS = 1002;
inline constexpr int IDC_WRITE = 1003;
inline constexpr int IDC_COMBO_PORT = 1007;
inline constexpr int IDC_SPECIAL_SETTINGS = 1008;

// Special Settings (template 103). IDOK (1) is "Set", IDCANCEL (2) is "Cancel".
inline constexpr int IDC_BAUD_57600 = 1011;
inline constexpr int IDC_BAUD_19200 = 1012;
inline constexpr int IDC_STOP_BIT_1 = 1013;
inline constexpr int IDC_STOP_BIT_2 = 1014;
inline constexpr int IDC_PLAIN_LINK = 1015;
inline constexpr int IDC_USE_OWN_FILE = 1016;
inline constexpr int IDC_OWN_FILE_PATH = 1017;
inline constexpr int IDC_REFER = 1018;
inline constexpr int IDC_BAUD_38400 = 1019;

}  // namespace res
