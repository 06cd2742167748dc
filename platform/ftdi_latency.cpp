/*
 * Turns registry data about FTDI adapters into advice on a slow latency timer. The key path is
 * built from a device instance id; values read from such keys come back in as a list, where the
 * adapter is picked by port name and its timer decoded for the advice text. Malformed input gives
 * an empty optional, and no state is kept between calls.
 */
#include "platform/ftdi_latency.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

constexpr std::string_view kFtdiBus = "FTDIBUS\\";
constexpr unsigned kAdviseAboveMs = 2;

bool SameLetters(std::string_view a, std::string_view b) {
  // Sizes are compared first so that std::equal cannot run past b; the casts are needed because
  // toupper is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> FtdiParametersKey(std::string_view instanceId) {
  if (instanceId.size() <= kFtdiBus.size() || !SameLetters(instanceId.substr(0, kFtdiBus.size()), kFtdiBus)) {
    return std::nullopt;
  }
  // Device and instance: exactly two names after the bus, neither empty.
  const std::string_view rest = instanceId.substr(kFtdiBus.size());
  const std::size_t slash = rest.find('\\');
  // After the bus, "A\0" passes, while "A", "\0", "A\" and "A\0\1" are refused.
  if (slash == 0 || slash == std::string_view::npos || slash + 1 == rest.size() ||
      rest.find('\\', slash + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  return "SYSTEM\\CurrentControlSet\\Enum\\" + std::string(instanceId) + "\\Device Parameters";
}

std::optional<unsigned> ParseLatencyTimer(const RegistryValue& value) {
  if (value.type != kRegDword || value.data.size() != 4) return std::nullopt;
  unsigned ms = 0;
  // Runs from the last byte, the highest, down to the first: bytes 10 00 00 00 (hex) give 16.
  for (std::size_t i = 4; i-- > 0;) ms = (ms << 8) | value.data[i];
  if (ms < 1 || ms > 255) return std::nullopt;
  return ms;
}

std::optional<std::string> ParseRegistryText(const RegistryValue& value) {
  // The even length keeps data[i + 1] inside the buffer in the loop below.
  if (value.type != kRegSz || value.data.size() % 2 != 0) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < value.data.size(); i += 2) {
    const unsigned unit = value.data[i] | (static_cast<unsigned>(value.data[i + 1]) << 8);
    if (unit == 0) break;  // the terminating zero, when the writer stored one
    if (unit > 0x7F) return std::nullopt;
    text.push_back(static_cast<char>(unit));
  }
  return text;
}

std::optional<FtdiLatency> FindFtdiLatency(const std::vector<FtdiParameters>& adapters, std::string_view port) {
  for (const FtdiParameters& adapter : adapters) {
    const std::optional<std::string> name = ParseRegistryText(adapter.portName);
    if (!name || !SameLetters(*name, port)) continue;
    const std::optional<unsigned> ms = ParseLatencyTimer(adapter.latencyTimer);
    // The first adapter with the name decides: an unreadable timer ends the search instead of
    // trying a later entry.
    if (!ms) return std::nullopt;
    return FtdiLatency{adapter.key, *ms};
  }
  return std::nullopt;
}

std::string LatencyAdvice(std::string_view port, const FtdiLatency& latency) {
  if (latency.ms <= kAdviseAboveMs) return {};
  return std::string(port) + ": the USB adapter holds each answer up to " + std::to_string(latency.ms) +
         " ms (its latency timer), which slows the Write; set it to 1 ms in the Device Manager (the port's "
         "Properties, Port Settings, Advanced, Latency Timer) or as LatencyTimer under HKEY_LOCAL_MACHINE\\" +
         latency.key + ", then plug the adapter in again";
}

}  // namespace platform
