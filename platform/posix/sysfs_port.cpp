#include "platform/posix/sysfs_port.h"

#include <cctype>
#include <filesystem>
#include <fstream>

namespace platform {
namespace fs = std::filesystem;

std::string ReadFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

std::string LinkName(const fs::path& link) {
  std::error_code ec;
  const fs::path target = fs::canonical(link, ec);
  return ec ? std::string() : target.filename().string();
}

namespace {

fs::path DeviceNumberEntry(unsigned major, unsigned minor, const std::string& sysRoot) {
  return fs::path(sysRoot) / "dev/char" / (std::to_string(major) + ":" + std::to_string(minor));
}

}  // namespace

TtyFacts ReadTtyEntry(const std::string& entry) {
  TtyFacts facts;
  const fs::path dir(entry);
  facts.name = dir.filename().string();
  std::error_code ec;
  const fs::path device = fs::canonical(dir / "device", ec);
  if (ec) return facts;
  facts.hasDevice = true;
  facts.devicePath = device.string();
  facts.subsystem = LinkName(device / "subsystem");
  if (fs::exists(dir / "type", ec)) facts.uartType = ReadFirstLine(dir / "type");
  if (fs::exists(device / "latency_timer", ec)) facts.latencyTimer = ReadFirstLine(device / "latency_timer");
  // The USB device that carries an adapter is the nearest ancestor with a vendor id.
  for (fs::path p = device; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    if (facts.usbInterface.empty() && fs::exists(p / "bInterfaceNumber", ec)) {
      facts.usbInterface = ReadFirstLine(p / "bInterfaceNumber");
    }
    if (!fs::exists(p / "idVendor", ec)) continue;
    facts.onUsb = true;
    facts.vendorId = ReadFirstLine(p / "idVendor");
    facts.productId = ReadFirstLine(p / "idProduct");
    facts.description = ReadFirstLine(p / "manufacturer");
    const std::string product = ReadFirstLine(p / "product");
    if (!product.empty()) facts.description += (facts.description.empty() ? "" : " ") + product;
    facts.usbSerial = ReadFirstLine(p / "serial");
    facts.usbLocation = p.filename().string();
    break;
  }
  if (facts.subsystem == "usb" || facts.subsystem == "usb-serial") facts.onUsb = true;
  return facts;
}

bool SysfsKnowsDevice(unsigned major, unsigned minor, const std::string& sysRoot) {
  std::error_code ec;
  return fs::exists(DeviceNumberEntry(major, minor, sysRoot), ec);
}

std::optional<TtyFacts> TtyOfDevice(unsigned major, unsigned minor, const std::string& sysRoot) {
  std::error_code ec;
  const fs::path entry = fs::canonical(DeviceNumberEntry(major, minor, sysRoot), ec);
  if (ec || LinkName(entry / "subsystem") != "tty") return std::nullopt;
  return ReadTtyEntry(entry.string());
}

bool IsRs232Port(const SerialInfoAnswer& answer, const TtyFacts* facts) {
  if (facts == nullptr || !facts->AbsentUart()) return true;
  // A driver that reports a UART type of its own has found the port, whatever the attribute said earlier.
  return answer.err == 0 && answer.type != 0;
}

}  // namespace platform
