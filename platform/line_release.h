// The serial line this process holds open, kept where a signal handler can reach it: a program that must
// end at once (a second Ctrl-C) still gives the line back, exclusive flag cleared, so that the next program
// can open it at once. A pseudo-terminal keeps that flag for as long as its other end is open.
#pragma once

namespace platform {

// Called by the termios device as it opens and closes its line.
void NoteLineOpened(int fd) noexcept;
void NoteLineClosed(int fd) noexcept;

// Clears the exclusive flag of the noted line and closes it. Only async-signal-safe calls: for a signal
// handler that ends the process next.
void ReleaseOpenLine() noexcept;

}  // namespace platform
