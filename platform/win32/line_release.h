// How the Win32 device notes the line it holds, for ReleaseOpenLine (platform/line_release.h) to close it.
#pragma once
#include <windows.h>

#include "platform/line_release.h"

namespace platform {

void NoteLineOpened(HANDLE h) noexcept;
void NoteLineClosed(HANDLE h) noexcept;

}  // namespace platform
