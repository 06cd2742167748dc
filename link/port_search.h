// The updater's port search: which COM numbers open and answer as RS-232 ports.
#pragma once
#include <vector>

namespace radio_link {

class CCom;

// For n = first..last: SelectPort(n), 50 ms, SetOpen(1), IsRs232(); the numbers that pass, ascending.
// Leaves the port on the last number tried, open if it opened, as the main window expects.
std::vector<int> SearchPorts(CCom& com, int first = 1, int last = 20);

}  // namespace radio_link
