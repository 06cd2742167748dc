// How the termios device notes the line it holds, for ReleaseOpenLine (platform/line_release.h) to clear
// its exclusive flag and close it. A pseudo-terminal keeps that flag for as long as its other end is open.
#pragma once
#include "platform/line_release.h"

namespace platform {

// Called by the termios device as it opens and closes its line.
void NoteLineOpened(int fd) noexcept;
void NoteLineClosed(int fd) noexcept;

}  // namespace platform
