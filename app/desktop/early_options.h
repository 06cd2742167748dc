// What the desktop updater answers before any window opens: a lone --help or --version.
#pragma once
#include <optional>

// The exit status when argv is a lone --help or --version (answered on standard output), else nothing.
std::optional<int> AnswerEarlyOption(int argc, char** argv);
