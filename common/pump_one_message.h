#pragma once

namespace common {
// One non-waiting pump step of the calling thread: drops the oldest pending WM_SYSKEYDOWN and WM_QUIT,
// then dispatches the oldest pending message, if any.
void PumpOneMessage();
}  // namespace common
