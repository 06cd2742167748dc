// An FTDI adapter's latency timer as Windows keeps it: a driver setting, the REG_DWORD LatencyTimer under
// HKLM\SYSTEM\CurrentControlSet\Enum\FTDIBUS\<device>\<instance>\Device Parameters, next to the PortName
// (REG_SZ, "COM3") the adapter was given. The Write is stop-and-wait, so every exchange can wait out the
// timer; above 2 ms the operator is told how to lower it. Portable: the registry reading itself belongs to
// the Windows port search, which hands the values it found to these functions.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A registry value as RegQueryValueExW returns it: its type and its bytes.
struct RegistryValue {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

inline constexpr std::uint32_t kRegSz = 1;     // REG_SZ: UTF-16LE text, usually ending in a zero character
inline constexpr std::uint32_t kRegDword = 4;  // REG_DWORD: four bytes, little-endian

// The key below HKEY_LOCAL_MACHINE that holds an FTDI adapter's parameters, from its device instance id
// ("FTDIBUS\VID_0403+PID_6001+A10KXYZA\0000"); nothing for a device of another driver.
std::optional<std::string> FtdiParametersKey(std::string_view instanceId);

// LatencyTimer's milliseconds: a REG_DWORD from 1 to 255 (the chip's range); nothing otherwise.
std::optional<unsigned> ParseLatencyTimer(const RegistryValue& value);

// A REG_SZ value's text (ASCII, as port names are); nothing for another type or for non-ASCII text.
std::optional<std::string> ParseRegistryText(const RegistryValue& value);

// One adapter's Device Parameters, as read from its key.
struct FtdiParameters {
  std::string key;  // the key they were read from, for the advice
  RegistryValue portName;
  RegistryValue latencyTimer;
};

// The latency timer of the adapter that Windows named port ("COM3"; case does not matter), with the key it
// was read from; nothing when no adapter of the list has that name or its timer cannot be read.
struct FtdiLatency {
  std::string key;
  unsigned ms = 0;
};
std::optional<FtdiLatency> FindFtdiLatency(const std::vector<FtdiParameters>& adapters, std::string_view port);

// What the operator is told about an adapter's timer: empty at 2 ms or less, else one line that says how to
// lower it.
std::string LatencyAdvice(std::string_view port, const FtdiLatency& latency);

}  // namespace platform
