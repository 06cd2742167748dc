// hlx520-flash ports (not built yet).
#include "cli/commands.h"

namespace cli {
void RegisterPorts(CLI::App&, int&) {}
}  // namespace cli
