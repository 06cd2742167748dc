// hlx520-flash info (not built yet).
#include "cli/commands.h"

namespace cli {
void RegisterInfo(CLI::App&, int&) {}
}  // namespace cli
