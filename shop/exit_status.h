// The exit statuses of hlx520-flash, which scripts rely on, and which the shop's records and the station
// window read back from each radio's write process.
#pragma once

namespace shop {

inline constexpr int kExitOk = 0;
inline constexpr int kExitNoPort = 1;  // ports: nothing usable found
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInvalidImage = 10;
// How a write ended.
inline constexpr int kExitPortOpen = 11;
inline constexpr int kExitSync = 12;
inline constexpr int kExitModel = 13;
inline constexpr int kExitResponse = 14;
inline constexpr int kExitPortClose = 15;
inline constexpr int kExitFailedWithoutCode = 16;
inline constexpr int kExitCanceled = 17;

}  // namespace shop
