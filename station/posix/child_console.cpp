// A terminal's children need nothing of their parent's: their stop is a signal.
#include "station/child_console.h"

namespace station {

void ShareConsoleWithChildren() {}

}  // namespace station
