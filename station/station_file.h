// The station file: the bench's slots, their nicknames, the log folder, the station's name and whether the
// setup is locked from operators. A plain INI text kept in the user's configuration folder:
//
//   [station]
//   name=bench-1
//   log=/srv/shop/hlx520
//   locked=1
//   [slot]
//   port=usb-path:1-2
//   nickname=left
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace station {

struct SlotSetting {
  std::string port;  // a --port value: usb:, usb-path:, a path, a number
  std::string nickname;
  friend bool operator==(const SlotSetting&, const SlotSetting&) = default;
};

struct StationSetup {
  std::string name;  // the station's name in the records; the host's name when empty
  std::string log;   // a folder or a file; the default log when empty
  bool locked = false;
  std::vector<SlotSetting> slots;
  friend bool operator==(const StationSetup&, const StationSetup&) = default;
};

// The file's text and back. Parse gives nothing, with the line and why in error, for a text it cannot take
// whole: a setup half read would write radios on the wrong slots.
std::string SetupText(const StationSetup& setup);
std::optional<StationSetup> ParseSetup(const std::string& text, std::string& error);

// $XDG_CONFIG_HOME/hlx520/station.ini (~/.config standing in for it), else %APPDATA%\hlx520\station.ini;
// empty when none of them is set.
std::string DefaultStationFile();

// Reads the file; a file that is not there is an empty setup. False with why in error.
bool LoadSetup(const std::string& path, StationSetup& setup, std::string& error);
// Writes the file whole (a new file renamed over the old), making its folder. False with why in error.
bool SaveSetup(const std::string& path, const StationSetup& setup, std::string& error);

}  // namespace station
