#include "app/desktop/early_options.h"

#include <cstdio>
#include <cstring>

#include "app/version_text.h"

namespace {

// What an operator may pass; the designer keyword stays out of it, as designers are told of it apart.
constexpr const char* kHelpText =
    "HLX-520 firmware updater, desktop window\n"
    "Usage: hlx520-updater [OPTIONS]\n"
    "\n"
    "Without options it opens its window: choose the port in \"Com Port:\" and press \"Write\".\n"
    "\n"
    "Options:\n"
    "  --help      Print this help message and exit\n"
    "  --version   Print the program's version and the version of the image it carries, and exit\n";

}  // namespace

std::optional<int> AnswerEarlyOption(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", ProgramVersionText("hlx520-updater").c_str());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelpText, stdout);
    return 0;
  }
  return std::nullopt;
}
