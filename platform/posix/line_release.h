// How the termios device notes the line it holds, for ReleaseOpenLine (platform/line_release.h) to put back
// what it changed on the adapter, clear its exclusive flag and close it. A pseudo-terminal keeps that flag
// for as long as its other end is open.
#pragma once
#include "platform/line_release.h"
#include "platform/posix/adapter_latency.h"

namespace platform {

// Called by the termios device as it opens and closes its line; latency is what it lowered on the adapter.
void NoteLineOpened(int fd, const LatencyChange& latency) noexcept;
void NoteLineClosed(int fd) noexcept;

}  // namespace platform
