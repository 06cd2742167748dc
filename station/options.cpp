#include "station/options.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>

#include "build_settings.h"
#include "shop/batch/children.h"

namespace station {

Parsed ParseOptions(int argc, const char* const* argv) {
  Parsed parsed;
  Options o;
  CLI::App app{"HLX-520 Station: writes each radio connected to one of the bench's slots, one tile per slot",
               "hlx520-station"};
  app.set_version_flag("--version", std::string("hlx520-station ") + hlx520::build::kProgramVersion);
  app.add_option("--slot", o.slots, "A slot's port (usb:SERIAL, usb-path:LOCATION, a path or a number), "
                                    "PORT=NICKNAME to name its tile; replaces the station file's slots")
      ->type_name("PORT");
  app.add_option("--log", o.log, "The service log's folder (or file); replaces the station file's")
      ->type_name("FOLDER");
  app.add_option("--file", o.file, "The firmware file to write; the embedded image without it")
      ->type_name("FW.mot")
      ->check(CLI::ExistingFile);
  app.add_option("--name", o.name, "The station's name in the records; the host's name without it");
  app.add_option("--work-order", o.workOrder, "The work order the first records carry")->type_name("WO");
  app.add_option("--interval", o.interval, "Seconds between two looks for a radio on an empty slot")
      ->check(CLI::Range(0.1, 600.0));
  app.add_option("--retry", o.retries, "Write a radio again this many times after a failed write, as "
                                       "hlx520-flash station --retry does")
      ->check(CLI::Range(0, 100));
  app.add_option("--station-file", o.stationFile, "The station file; $XDG_CONFIG_HOME/hlx520/station.ini without it")
      ->type_name("FILE");
  app.add_flag("--start", o.start, "Start writing as soon as the window is up");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    parsed.out = app.help();
    return parsed;
  } catch (const CLI::CallForVersion&) {
    parsed.out = app.version() + "\n";
    return parsed;
  } catch (const CLI::ParseError& e) {
    parsed.status = 2;
    parsed.err = "hlx520-station: " + std::string(e.what()) + "\nRun with --help for the options.\n";
    return parsed;
  }
  parsed.options = o;
  return parsed;
}

bool SettingsOf(const Options& o, WindowSettings& s, std::string& error) {
  s.stationFile = o.stationFile.empty() ? DefaultStationFile() : o.stationFile;
  if (!s.stationFile.empty() && !LoadSetup(s.stationFile, s.setup, error)) return false;
  if (!o.slots.empty()) {
    s.setup.slots.clear();
    for (const std::string& slot : o.slots) {
      const std::size_t eq = slot.find('=');
      s.setup.slots.push_back({slot.substr(0, eq), eq == std::string::npos ? "" : slot.substr(eq + 1)});
    }
  }
  if (!o.log.empty()) s.setup.log = o.log;
  if (!o.name.empty()) s.setup.name = o.name;
  s.file = o.file;
  s.start = o.start;
  s.workOrder = o.workOrder;
  s.retries = o.retries;
  s.interval = std::chrono::milliseconds(static_cast<long long>(o.interval * 1000));
  s.programs = FlashProgram();
  s.ports = platform::ListSystemPorts(platform::SystemPortRoots().devices, platform::SystemPortRoots().names);
  return true;
}

std::vector<std::string> FlashProgram() {
  if (const char* flash = std::getenv("HLX520_FLASH"); flash && *flash) return {flash};
  std::vector<std::string> programs;
  for (const std::string& self : shop::batch::ProgramPaths()) {
    std::error_code ec;
    const std::filesystem::path own = std::filesystem::canonical(self, ec);
    if (ec) continue;
    // The same ending as this program's own file: ".exe" on Windows, none elsewhere. Installed, both programs
    // are in one folder; in the build tree each is in its own folder beside the other's.
    const std::string name = "hlx520-flash" + own.extension().string();
    programs.push_back((own.parent_path() / name).string());
    programs.push_back((own.parent_path().parent_path() / "cli" / name).string());
  }
  return programs;
}

}  // namespace station
