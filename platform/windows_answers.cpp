/*
 * Turns the names, ids and error codes Windows gives for serial ports into values the program can
 * compare. The parsers match prefixes without regard to case and answer 0 or an empty string on a
 * mismatch. ComNumberOf also decides for DescriptionOfFriendlyName whether a bracketed ending is a
 * port name. The error functions are plain tables, kept apart because one code can mean different
 * things before and after a port is open.
 */
#include "platform/windows_answers.h"

#include <cctype>
#include <optional>

#include "platform/whole_number.h"

namespace platform::windows {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// The four hexadecimal digits after key ("VID_"), lower-case; empty when they are not there.
std::string HexAfter(std::string_view text, std::string_view key) {
  // The bound leaves room for four characters after the key, so the substr below is never short:
  // in "USB\VID_0403", 12 characters, the last start tried is 4.
  for (std::size_t at = 0; at + key.size() + 4 <= text.size(); ++at) {
    if (!StartsWithNoCase(text.substr(at), key)) continue;
    std::string digits;
    for (char c : text.substr(at + key.size(), 4)) {
      // The first match of the key decides; a later one is not tried.
      if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
      digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return digits;
  }
  return {};
}

}  // namespace

int ComNumberOf(std::string_view name) {
  if (StartsWithNoCase(name, "\\\\.\\")) name.remove_prefix(4);
  if (!StartsWithNoCase(name, "COM")) return 0;
  name.remove_prefix(3);
  // Leading zeros are refused, so "COM05" and "COM0" both give 0.
  if (name.size() > 3 || name.starts_with('0')) return 0;
  const std::optional<unsigned> n = WholeNumber(name);
  return n && *n <= 255 ? static_cast<int>(*n) : 0;
}

// Ports from COM10 up cannot be opened by their bare name, so the prefix goes on every number.
std::string ComPath(int number) { return "\\\\.\\COM" + std::to_string(number); }

std::string UsbIdOfHardwareId(std::string_view hardwareId) {
  const std::string vendor = HexAfter(hardwareId, "VID_");
  const std::string product = HexAfter(hardwareId, "PID_");
  return vendor.empty() || product.empty() ? std::string() : vendor + ":" + product;
}

std::string DescriptionOfFriendlyName(std::string_view friendlyName) {
  std::string_view text = friendlyName;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.back() == ')') {
    const std::size_t open = text.rfind('(');
    // For "USB Serial Port (COM5)" the size is 22 and open is 16, so the 4 characters "COM5" are
    // tested; an ending such as "(rev 2)" gives 0 and stays.
    if (open != std::string_view::npos && ComNumberOf(text.substr(open + 1, text.size() - open - 2)) != 0) {
      text = text.substr(0, open);
    }
  }
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

SerialError OpenErrorOf(std::uint32_t code) {
  switch (code) {
    case 0: return SerialError::kNone;
    case kErrorFileNotFound:
    case kErrorPathNotFound:
    case kErrorNoSuchDevice:
    case kErrorDeviceNotConnected:
    case kErrorDeviceRemoved: return SerialError::kNotFound;
    case kErrorAccessDenied:
    case kErrorSharingViolation: return SerialError::kBusy;
    case kErrorInvalidFunction:
    case kErrorNotSupported: return SerialError::kNotATerminal;
    default: return SerialError::kIo;
  }
}

SerialError IoErrorOf(std::uint32_t code) {
  switch (code) {
    case 0: return SerialError::kNone;
    case kErrorBadCommand:
    case kErrorGenFailure:
    case kErrorOperationAborted:
    case kErrorDeviceNotConnected:
    case kErrorDeviceRemoved:
    case kErrorNoSuchDevice:
    case kErrorFileNotFound: return SerialError::kHungUp;
    case kErrorSemTimeout: return SerialError::kTimeout;
    case kErrorInvalidParameter:
    case kErrorNotSupported: return SerialError::kUnsupported;
    default: return SerialError::kIo;
  }
}

// Needs the raw code: IoErrorOf turns kErrorInvalidFunction into kIo, where it can no longer be
// told from other failures.
bool NoModemLines(std::uint32_t code) {
  return code == kErrorInvalidFunction || code == kErrorNotSupported || code == kErrorInvalidParameter;
}

}  // namespace platform::windows
