#include "station/slot_name.h"

#include "shop/port_option.h"

namespace station {

std::string SlotName(const SlotSetting& slot, const std::vector<platform::SystemPort>& ports) {
  if (!slot.nickname.empty()) return slot.nickname;
  if (slot.port.starts_with("usb-path:")) return slot.port;
  const shop::ChosenPort chosen = shop::ChoosePort(slot.port);
  if (!chosen.path.empty()) {
    const std::string key = platform::SameDeviceKey(chosen.path);
    for (const platform::SystemPort& p : ports) {
      if (!p.usbPath.empty() && platform::SameDeviceKey(p.path) == key) return "usb-path:" + p.usbPath;
    }
  }
  return slot.port;
}

std::string PortChoiceText(const platform::SystemPort& p) {
  std::string text = p.path;
  if (!p.usbSerial.empty()) text += "  usb:" + p.usbSerial;
  if (!p.usbPath.empty()) text += (p.usbSerial.empty() ? "  " : " ") + std::string("usb-path:") + p.usbPath;
  return text;
}

std::string PortValueOf(const platform::SystemPort& p) {
  if (!p.usbPath.empty()) return "usb-path:" + p.usbPath;
  if (!p.usbSerial.empty()) return "usb:" + p.usbSerial;
  return p.path;
}

}  // namespace station
