// Each subcommand of hlx520-flash registers itself on the CLI11 application; its callback stores the exit status.
#pragma once
#include <CLI/CLI.hpp>

#include <string>

namespace cli {

// Exit statuses shared by every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoPort = 1;  // ports: nothing usable found
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInvalidImage = 10;
// How a write ended; scripts rely on these numbers.
inline constexpr int kExitPortOpen = 11;
inline constexpr int kExitSync = 12;
inline constexpr int kExitModel = 13;
inline constexpr int kExitResponse = 14;
inline constexpr int kExitPortClose = 15;
inline constexpr int kExitFailedWithoutCode = 16;
inline constexpr int kExitCanceled = 17;

// The cause line of a designer's file that could not be read ("cannot read PATH: not a regular file") on
// standard error, after the invalid-image box; nothing when problem is empty.
void ReportFileProblem(const std::string& path, const std::string& problem);

void RegisterDoctor(CLI::App& app, int& status);
void RegisterIdentify(CLI::App& app, int& status);
void RegisterInfo(CLI::App& app, int& status);
void RegisterLog(CLI::App& app, int& status);
void RegisterPorts(CLI::App& app, int& status);
void RegisterStation(CLI::App& app, int& status);
void RegisterWrite(CLI::App& app, int& status);

struct RadioOptions;
// identify's whole run on the port of `options` (the doctor's --radio ends with it); returns the exit status.
int IdentifyRadio(const RadioOptions& options, bool quickWake);

}  // namespace cli
