/*
 * Probes COM numbers one after another through the caller's single link object; first above last
 * yields an empty list.
 */
#include "link/port_search.h"

#include "link/com.h"

namespace radio_link {

std::vector<int> SearchPorts(CCom& com, int first, int last) {
  std::vector<int> found;
  for (int n = first; n <= last; ++n) {
    com.SelectPort(n);
    com.Delay(50);
    if (!com.SetOpen(1)) continue;
    if (!com.IsRs232()) continue;
    found.push_back(n);
  }
  return found;
}

}  // namespace radio_link
