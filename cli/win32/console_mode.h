// The console's output mode as the live views need it: the cursor and erase sequences they write are drawn
// only by a console in virtual-terminal mode, which a program must ask for. The calls are handed in, so a
// test can give a console that refuses.
#pragma once
#include <windows.h>

namespace cli {

struct ConsoleModeCalls {
  BOOL(WINAPI* get)(HANDLE, LPDWORD) = &::GetConsoleMode;
  BOOL(WINAPI* set)(HANDLE, DWORD) = &::SetConsoleMode;
};

// Whether the console behind `output` draws the sequences: it already did, or it took the mode now. A handle
// that is no console, or a console that refuses the mode (one older than virtual-terminal processing), keeps
// what it had and gets plain lines.
bool TakeVirtualTerminal(HANDLE output, const ConsoleModeCalls& calls = {});

}  // namespace cli
