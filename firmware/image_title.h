// The window titles built from an image's version text; shared by the main dialog and the command line.
#pragma once
#include <string>

namespace firmware {

// Title at start-up: family tag from the first letter (E, V) and a version shortened when it ends in ".00".
std::string StartupTitle(bool valid, const char (&version)[8]);

// Title after a change of the designer's settings: no tag and the version as it stands.
std::string SettingsTitle(bool valid, const char (&version)[8]);

// The version text as a string: its 8 characters, ending early at a zero byte.
std::string VersionText(const char (&version)[8]);

}  // namespace firmware
