// Result codes of one Write command: written through a pointer (which may be null) only by the operation
// that fails; success itself is the return value.
#pragma once

namespace radio_link {

inline constexpr int ERR_NONE = 0;
inline constexpr int ERR_PORT_OPEN = -65535;
inline constexpr int ERR_PORT_CLOSE = -65534;
inline constexpr int ERR_SYNC = -65531;
inline constexpr int ERR_MODEL = -65530;
inline constexpr int ERR_RESPONSE = -65529;
inline constexpr int ERR_CANCELED = -65520;

}  // namespace radio_link
