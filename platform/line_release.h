// The serial line this process holds open, kept where an interrupt handler can reach it: a program that
// must end at once (a second Ctrl-C) still gives the line back, so that the next program can open it at
// once. Each operating system's device notes its line as it opens and closes it.
#pragma once

namespace platform {

// Gives the noted line back, closes it and removes its lock file. Only calls that are safe in a signal handler: for a handler
// that ends the process next. Returns whether a line was open.
bool ReleaseOpenLine() noexcept;

}  // namespace platform
