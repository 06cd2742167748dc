// Each subcommand of hlx520-flash registers itself on the CLI11 application; its callback stores the exit status.
#pragma once
#include <CLI/CLI.hpp>

#include <string>

#include "cli/shop_names.h"
#include "shop/exit_status.h"

namespace cli {

// The command line is a front-end of the shop library: its names are the command line's own.
using namespace shop;

// The cause line of a refused designer's file on standard error, after the invalid-image box: "cannot read
// PATH: not a regular file" when problem says why it could not be read, else the reader's reason and line
// ("PATH:12: checksum 0x3E does not match the record's bytes (0x3F)").
void ReportFileProblem(const std::string& path, const std::string& problem);

// Every subcommand, in the order --help lists them; a new one is registered here. Each Register* declares
// its options with the words of cli/usage.h and ends its help with SetExamples.
void RegisterCommands(CLI::App& app, int& status);

void RegisterDoctor(CLI::App& app, int& status);
void RegisterIdentify(CLI::App& app, int& status);
void RegisterInfo(CLI::App& app, int& status);
void RegisterLog(CLI::App& app, int& status);
void RegisterPorts(CLI::App& app, int& status);
void RegisterStation(CLI::App& app, int& status);
void RegisterWrite(CLI::App& app, int& status);

struct IdentifyOptions;
// identify's whole run on the port of `options` (the doctor's --radio ends with it); returns the exit status.
int IdentifyRadio(const IdentifyOptions& options);

}  // namespace cli
