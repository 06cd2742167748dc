// The station's start-up shared by both systems' main: the command line read, the setup settled, the window
// run until it is closed.
#pragma once

namespace station {

// Runs the station after the backend is installed; the process's exit status.
int RunStation(int argc, const char* const* argv);

// Answers --help, --version and a refused command line before any window opens (they need no display);
// the status to end with, or -1 to go on.
int AnswerEarly(int argc, const char* const* argv);

}  // namespace station
