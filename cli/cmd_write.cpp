// hlx520-flash write (not built yet).
#include "cli/commands.h"

namespace cli {
void RegisterWrite(CLI::App&, int&) {}
}  // namespace cli
