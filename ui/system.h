// Icons, cursors, key state and screen metrics: the small desktop services the dialogs ask for.
#pragma once
#include "ui/types.h"

namespace ui {

// An icon resource of the program, named by its resource id. Backends load the picture themselves.
struct Icon {
  int resourceId = 0;
};
using HICON = const Icon*;

// Standard cursor shapes.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_WAIT = 32514;
struct Cursor {
  int id = 0;
};
using HCURSOR = const Cursor*;

// Returns the icon object for a resource id (always the same object for the same id).
HICON LoadIcon(int resourceId);
// Returns one of the standard cursors, or null for an unknown id.
HCURSOR LoadCursor(int standardCursorId);
// Makes `cursor` current (null = no cursor) and returns the one that was current before (null at start).
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Key state of a virtual key as the backend sees it: the high bit (value < 0) is set while it is down.
short GetKeyState(int virtualKey);
inline bool IsKeyDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
int GetSystemMetrics(int index);

}  // namespace ui
