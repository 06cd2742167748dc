// The --port value of hlx520-flash and the cause line of a port that cannot be opened.
#include "shop/port_option.h"

#include <optional>
#include <string>
#include <vector>

#include "shop/caller_rights.h"
#include "shop/port_os.h"
#include "platform/whole_number.h"
#include "link/radio_com.h"
#include "platform/port_list.h"
#include "platform/port_map.h"

namespace shop {
namespace {

// Neither prefix begins the other, as they part at the fourth character (':' against '-'), so the
// order in which they are tested does not matter.
constexpr std::string_view kUsbSerial = "usb:";
constexpr std::string_view kUsbPath = "usb-path:";

// The value of the last ChoosePort, for the cause line of a port that is not there.
std::string& LastChosen() {
  static std::string value;
  return value;
}

// The port that is not there is left out: a path named on the command line is pinned to a number of its
// own, and would otherwise be listed as if it were one of them.
std::string PortsText(const std::vector<platform::PortInfo>& ports, const std::string& missing) {
  std::string text;
  for (const platform::PortInfo& p : ports) {
    // The keys are compared besides the text because one device can go by several names. An empty
    // `missing` skips nothing.
    if (!missing.empty() && (p.path == missing || platform::SameDeviceKey(p.path) == platform::SameDeviceKey(missing))) {
      continue;
    }
    text += (text.empty() ? "" : ", ") + std::to_string(p.number) + " " + p.path;
  }
  // Also reached when the only port listed was the missing one: the text then says there is none.
  return text.empty() ? "there is no serial port on this machine" : "the ports there are: " + text;
}

// usb:SERIAL and usb-path:LOCATION among the ports there are: exactly one must answer.
ChosenPort ChooseUsb(const std::string& value) {
  // Choose has already seen one of the two prefixes, so a value that is not usb: is usb-path:
  // here; "usb-path:1-2.3" leaves "1-2.3" as wanted.
  const bool bySerial = value.starts_with(kUsbSerial);
  const std::string wanted = value.substr(bySerial ? kUsbSerial.size() : kUsbPath.size());
  ChosenPort chosen;
  chosen.value = value;
  // An empty name would equal the empty field of any port that has no such USB fact, so it is
  // refused before the search.
  if (wanted.empty()) {
    chosen.refusal = "--port " + value + (bySerial ? " takes the adapter's USB serial number after it, as `ports` shows it"
                                                   : " takes where the adapter is plugged in after it, as `ports` shows it");
    return chosen;
  }
  const std::vector<platform::PortInfo> ports = platform::MachinePorts().List();
  // Points into `ports`, which must stay unchanged and alive as long as `found` is used.
  std::vector<const platform::PortInfo*> found;
  for (const platform::PortInfo& p : ports) {
    if ((bySerial ? p.usbSerial : p.usbPath) == wanted) found.push_back(&p);
  }
  if (found.size() > 1) {
    std::string paths;
    for (const platform::PortInfo* p : found) paths += (paths.empty() ? "" : ", ") + p->path;
    chosen.refusal = "--port " + value + " names " + std::to_string(found.size()) + " ports (" + paths + "): " +
                     (bySerial ? "the adapters share one USB serial number; name each by usb-path: instead"
                               : "the adapter there has several ports; name one by its device path");
    return chosen;
  }
  if (found.empty()) {
    // Not plugged in now: the open fails as a missing port's does, and a station looks again later.
    chosen.number = platform::MachinePorts().UnusedNumber();
    if (chosen.number == 0) chosen.refusal = "--port " + value + ": every COM number is taken";
    return chosen;
  }
  chosen.number = found.front()->number;
  chosen.path = found.front()->path;
  return chosen;
}

ChosenPort Choose(const std::string& value) {
  ChosenPort chosen;
  chosen.value = value;
  // Plain digits are taken first, so "7" is a COM number and never reaches PortOfName; "256" is
  // out of range, gives 0 and goes on to the tests below.
  if (const int n = PortNumberOf(value); n != 0) {
    chosen.number = n;
    chosen.path = platform::PortPath(n);
    return chosen;
  }
  if (value.starts_with(kUsbSerial) || value.starts_with(kUsbPath)) return ChooseUsb(value);
  const platform::PortInfo named = port_os::PortOfName(value);
  if (named.number == 0) {
    chosen.refusal = "--port " + (value.empty() ? std::string("\"\"") : value) + " names no port: give a COM number from 1 to " +
                     std::to_string(kMaxPortNumber) + ", a device path, usb:SERIAL or usb-path:LOCATION; " +
                     PortsThereAre();
    return chosen;
  }
  chosen.number = named.number;
  chosen.path = named.path;
  return chosen;
}

}  // namespace

int PortNumberOf(std::string_view text) {
  const std::optional<unsigned> n = platform::WholeNumber(text);
  // The range is checked while the value is still unsigned, so a huge number cannot turn negative
  // in the cast. 0 is free to mean "no port" because numbers start at 1.
  return n && *n >= 1 && *n <= static_cast<unsigned>(kMaxPortNumber) ? static_cast<int>(*n) : 0;
}

std::string ChosenPort::Key() const {
  // The path decides first, so a number and a device path that lead to one device get the same
  // key. Without a path, a USB name stands for itself and a number becomes, for 7, "COM7".
  if (!path.empty()) return platform::SameDeviceKey(path);
  if (value.starts_with(kUsbSerial) || value.starts_with(kUsbPath)) return value;
  return "COM" + std::to_string(number);
}

ChosenPort ChoosePort(const std::string& value) {
  ChosenPort chosen = Choose(value);
  // Kept for a refused value too. The guarded open reads it to check a USB name against the device
  // it got, so another ChoosePort between choosing and opening changes what that open is checked
  // against.
  LastChosen() = value;
  // A refused value has number 0 and settles nothing; a USB name that is not plugged in settles
  // its unused number on an empty path.
  if (chosen.number != 0) platform::SettlePort(chosen.number, chosen.path);
  return chosen;
}

const std::string& LastChosenPort() { return LastChosen(); }

// Has all the effects of ChoosePort, the remembered value included; only the refusal text is
// dropped.
int ResolvePort(const std::string& port) { return ChoosePort(port).number; }

std::string PortsThereAre(const std::string& missing) { return PortsText(platform::MachinePorts().List(), missing); }

std::string OpenCauseText(const std::string& path, platform::SerialError error, const platform::FailureCause& cause) {
  switch (error) {
    case platform::SerialError::kBusy:
      return port_os::BusyText(path, cause);
    case platform::SerialError::kDenied:
      return port_os::DeniedText(path);
    case platform::SerialError::kNotFound:
      return "no such device: " + (path.empty() ? std::string("(no device has this COM number)") : path);
    case platform::SerialError::kNotATerminal:
      return path + ": not a serial port";
    case platform::SerialError::kUnsupported:
      return path + " did not take the line settings" + (cause.setting.empty() ? "" : ": " + cause.setting);
    case platform::SerialError::kNone:
      // CauseText takes the empty text as "nothing better to say" and keeps the cause it was
      // given.
      return {};
    default:
      return path + ": " + platform::Describe(error);
  }
}

std::string LinkOpenCause() {
  const radio_link::CRadioCom& link = radio_link::TheLink();
  const platform::SerialError error = link.LastOpenError();
  // Asked first because the guard reports its refusal as kNotFound: the branch below would
  // otherwise call a device missing that did open but was the wrong adapter.
  if (const std::string refused = OpenGuardRefusal(); error != platform::SerialError::kNone && !refused.empty()) return refused;
  if (error == platform::SerialError::kNotFound && (!link.LastPath().empty() || !LastChosen().empty())) {
    // The path is empty when the value led to no device, so the value itself is named: "nothing
    // answers to --port usb-path:1-2.3".
    const std::string what = link.LastPath().empty() ? "nothing answers to --port " + LastChosen() : link.LastPath();
    return "no such device: " + what + "; " + PortsThereAre(link.LastPath());
  }
  return OpenCauseText(link.LastPath(), error, link.LastOpenCause());
}

std::string CauseText(int result, bool succeeded, bool interrupted, const std::string& cause) {
  // The link is asked only when this command failed on opening the port; with any other result its
  // last open error would not explain the failure.
  if (succeeded || interrupted || result != radio_link::ERR_PORT_OPEN) return cause;
  const std::string open = LinkOpenCause();
  return open.empty() ? cause : open;
}

}  // namespace shop
