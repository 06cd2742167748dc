// Standard input, output and error as the program starts: any of them that is closed (`<&-`) is opened on
// the null device, so that no file opened later takes descriptor 0, 1 or 2 and is read or written as if it
// were the terminal.
#pragma once

namespace cli {

// nullDevice: what to open on a closed descriptor (null: the system's null device); tests give a file of
// their own.
void OpenClosedStandardFds(const char* nullDevice = nullptr);

}  // namespace cli
