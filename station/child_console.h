// What the operating system needs before a window program runs console children: on Windows, a console of
// the window's own, hidden, that every hlx520-flash child shares, so that no child opens a console window of
// its own and a stop (Ctrl-Break to the child's group) can reach it; nothing elsewhere.
#pragma once

namespace station {

void ShareConsoleWithChildren();

}  // namespace station
