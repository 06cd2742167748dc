// hlx520-station's command line: the slots, the log folder and --start for a bench PC that starts the
// station when it boots (and for tests); without them the station file gives the setup.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "station/station_window.h"

namespace station {

struct Options {
  std::vector<std::string> slots;  // PORT or PORT=NICKNAME
  std::string log;
  std::string file;
  std::string name;
  std::string workOrder;
  std::string stationFile;  // empty: the default one
  double interval = 3.0;
  int retries = 0;
  bool start = false;
};

// The options, or the exit status when they were answered (--help, --version) or refused, with what to
// print on standard output or error.
struct Parsed {
  std::optional<Options> options;
  int status = 0;
  std::string out;
  std::string err;
};
Parsed ParseOptions(int argc, const char* const* argv);

// The window's settings from the options and the station file (the command line's slots and log win).
// False with why in error when the station file cannot be read.
bool SettingsOf(const Options& options, WindowSettings& settings, std::string& error);

// hlx520-flash as the station runs it: HLX520_FLASH when set, else the one beside this program.
std::vector<std::string> FlashProgram();

}  // namespace station
