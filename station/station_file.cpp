#include "station/station_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shop/files.h"

namespace station {
namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string SetupText(const StationSetup& s) {
  std::string text = "[station]\n";
  if (!s.name.empty()) text += "name=" + s.name + "\n";
  if (!s.log.empty()) text += "log=" + s.log + "\n";
  if (s.locked) text += "locked=1\n";
  for (const SlotSetting& slot : s.slots) {
    text += "[slot]\nport=" + slot.port + "\n";
    if (!slot.nickname.empty()) text += "nickname=" + slot.nickname + "\n";
  }
  return text;
}

std::optional<StationSetup> ParseSetup(const std::string& text, std::string& error) {
  StationSetup s;
  enum class Section { kNone, kStation, kSlot } section = Section::kNone;
  std::istringstream in(text);
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    const std::string line = Trimmed(raw);
    auto refuse = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    };
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line == "[station]") {
      section = Section::kStation;
      continue;
    }
    if (line == "[slot]") {
      section = Section::kSlot;
      s.slots.emplace_back();
      continue;
    }
    if (line[0] == '[') return refuse("unknown section " + line);
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return refuse("\"" + line + "\" is no key=value");
    const std::string key = Trimmed(line.substr(0, eq));
    const std::string value = Trimmed(line.substr(eq + 1));
    if (section == Section::kStation && key == "name") {
      s.name = value;
    } else if (section == Section::kStation && key == "log") {
      s.log = value;
    } else if (section == Section::kStation && key == "locked") {
      if (value != "0" && value != "1") return refuse("locked is 0 or 1, not " + value);
      s.locked = value == "1";
    } else if (section == Section::kSlot && key == "port") {
      s.slots.back().port = value;
    } else if (section == Section::kSlot && key == "nickname") {
      s.slots.back().nickname = value;
    } else {
      return refuse("unknown key " + key + (section == Section::kNone ? " before any section" : ""));
    }
  }
  for (const SlotSetting& slot : s.slots) {
    if (slot.port.empty()) {
      error = "a [slot] without its port=";
      return std::nullopt;
    }
  }
  return s;
}

std::string DefaultStationFile() {
  namespace fs = std::filesystem;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
    return (fs::path(config) / "hlx520" / "station.ini").string();
  }
  // Windows keeps a user's settings under %APPDATA%; a POSIX home has ~/.config for it.
  if (const char* appData = std::getenv("APPDATA"); appData && *appData) {
    return (fs::path(appData) / "hlx520" / "station.ini").string();
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return (fs::path(home) / ".config" / "hlx520" / "station.ini").string();
  }
  return {};
}

bool LoadSetup(const std::string& path, StationSetup& setup, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    setup = {};
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf())) {
    error = "cannot read " + path;
    return false;
  }
  std::string why;
  std::optional<StationSetup> parsed = ParseSetup(text.str(), why);
  if (!parsed) {
    error = path + ", " + why;
    return false;
  }
  setup = std::move(*parsed);
  return true;
}

bool SaveSetup(const std::string& path, const StationSetup& setup, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return shop::WriteFileAtomically(path, SetupText(setup), error);
}

}  // namespace station
