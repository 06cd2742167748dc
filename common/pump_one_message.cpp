#include "common/pump_one_message.h"

namespace common {
void PumpOneMessage() {}
}  // namespace common
