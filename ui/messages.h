// Message numbers, notification codes, control messages, keys and command ids of the window layer.
// The numbers follow the classic desktop values because window code relies on their ranges
// (keyboard 0x0100-0x0109, mouse 0x0200-0x020E, WM_USER + 1 for its own message).
#pragma once
#include "ui/message_box.h"
#include "ui/types.h"

namespace ui {

// Window messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;      // lParam: MakeLParam(client width, client height) in pixels
inline constexpr UINT WM_SETTEXT = 0x000C;   // lParam: const std::string*
inline constexpr UINT WM_GETTEXT = 0x000D;   // lParam: std::string* (filled)
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_KEYLAST = 0x0109;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;   // wParam: MakeWParam(control id, notification code); lParam: control handle
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;     // wParam: timer id
inline constexpr UINT WM_VSCROLL = 0x0115;   // wParam: MakeWParam(SB_THUMBPOSITION, position)
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;  // lParam: MakeLParam(x, y) in client coordinates
inline constexpr UINT WM_MOUSELAST = 0x020E;
inline constexpr UINT WM_USER = 0x0400;

// Button messages and notifications.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;  // a user click: auto buttons check themselves, then BN_CLICKED
inline constexpr UINT BN_CLICKED = 0;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Edit box notifications.
inline constexpr UINT EN_CHANGE = 0x0300;  // the user changed the text (ui::EditTextChanged)

// Combo box messages and notifications. CB_ADDSTRING takes a const std::string* in lParam.
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr LRESULT CB_ERR = -1;

// Progress bar messages. The position is always clamped into the range.
inline constexpr UINT PBM_SETPOS = WM_USER + 2;      // wParam: position (as a signed int); returns the old one
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;  // wParam: min, lParam: max (signed 32-bit)
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;    // wParam: nonzero = low, else high
inline constexpr UINT PBM_GETPOS = WM_USER + 8;

// Scroll bar requests (WM_VSCROLL's low word).
inline constexpr UINT SB_THUMBPOSITION = 4;

// System menu commands and menu item flags.
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;

// Command ids of the standard buttons are IDOK and IDCANCEL (ui/message_box.h); labels carry IDC_STATIC.
inline constexpr int IDC_STATIC = -1;

// Virtual keys.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;  // Alt
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_F4 = 0x73;
// Letters and digits are their upper-case ASCII codes ('A', '7').

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

}  // namespace ui
