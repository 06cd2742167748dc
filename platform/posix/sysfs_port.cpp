/*
 * Turns a tty's sysfs folder into one set of facts and judges from them whether the port is real.
 * A device number is first resolved through its dev/char link to the tty entry, which is then read
 * attribute by attribute. The lookups that take a file tree do the work, and their shorter forms
 * pass in the running system's files.
 */
#include "platform/posix/sysfs_port.h"

#include <cctype>
#include <filesystem>

namespace platform {
namespace fs = std::filesystem;

std::string ReadFirstLine(const fs::path& file) { return SystemFiles().FirstLine(file.string()); }

std::string LinkName(const FileTree& tree, const std::string& link) {
  const std::optional<std::string> target = tree.Canonical(link);
  return target ? fs::path(*target).filename().string() : std::string();
}

std::string LinkName(const fs::path& link) { return LinkName(SystemFiles(), link.string()); }

namespace {

// For 4, 64 and "/sys" this gives /sys/dev/char/4:64. "dev/char" must stay relative, since
// appending an absolute path would replace sysRoot.
fs::path DeviceNumberEntry(unsigned major, unsigned minor, const std::string& sysRoot) {
  return fs::path(sysRoot) / "dev/char" / (std::to_string(major) + ":" + std::to_string(minor));
}

}  // namespace

TtyFacts ReadTtyEntry(const FileTree& tree, const std::string& entry) {
  TtyFacts facts;
  const fs::path dir(entry);
  facts.name = dir.filename().string();
  // Without a device link only the name is filled in, and hasDevice stays false.
  const std::optional<std::string> canonical = tree.Canonical((dir / "device").string());
  if (!canonical) return facts;
  const fs::path device(*canonical);
  facts.hasDevice = true;
  facts.devicePath = device.string();
  facts.subsystem = LinkName(tree, (device / "subsystem").string());
  const auto has = [&tree](const fs::path& p) { return tree.Exists(p.string()); };
  const auto line = [&tree](const fs::path& p) { return tree.FirstLine(p.string()); };
  if (has(dir / "type")) facts.uartType = line(dir / "type");
  if (has(device / "latency_timer")) facts.latencyTimer = line(device / "latency_timer");
  // The USB device that carries an adapter is the nearest ancestor with a vendor id.
  for (fs::path p = device; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    // Tested before the vendor id because the interface folder lies below the USB device: from
    // 1-2.3/1-2.3:1.0/ttyUSB0 the climb meets 1-2.3:1.0 first, then stops at 1-2.3. The nearest
    // interface wins.
    if (facts.usbInterface.empty() && has(p / "bInterfaceNumber")) facts.usbInterface = line(p / "bInterfaceNumber");
    if (!has(p / "idVendor")) continue;
    facts.onUsb = true;
    facts.vendorId = line(p / "idVendor");
    facts.productId = line(p / "idProduct");
    facts.usbManufacturer = line(p / "manufacturer");
    facts.usbProduct = line(p / "product");
    facts.usbBcd = line(p / "bcdDevice");
    facts.description = facts.usbManufacturer;
    if (!facts.usbProduct.empty()) facts.description += (facts.description.empty() ? "" : " ") + facts.usbProduct;
    facts.usbSerial = line(p / "serial");
    facts.usbLocation = p.filename().string();
    break;
  }
  // Keeps a USB port from passing for an absent on-board UART when no ancestor showed a vendor id.
  if (facts.subsystem == "usb" || facts.subsystem == "usb-serial") facts.onUsb = true;
  return facts;
}

TtyFacts ReadTtyEntry(const std::string& entry) { return ReadTtyEntry(SystemFiles(), entry); }

// The error code overload makes a failed lookup answer false instead of throwing.
bool SysfsKnowsDevice(unsigned major, unsigned minor, const std::string& sysRoot) {
  std::error_code ec;
  return fs::exists(DeviceNumberEntry(major, minor, sysRoot), ec);
}

std::optional<TtyFacts> TtyOfDevice(const FileTree& tree, unsigned major, unsigned minor, const std::string& sysRoot) {
  const std::optional<std::string> entry = tree.Canonical(DeviceNumberEntry(major, minor, sysRoot).string());
  if (!entry || LinkName(tree, *entry + "/subsystem") != "tty") return std::nullopt;
  return ReadTtyEntry(tree, *entry);
}

std::optional<TtyFacts> TtyOfDevice(unsigned major, unsigned minor, const std::string& sysRoot) {
  return TtyOfDevice(SystemFiles(), major, minor, sysRoot);
}

bool IsRs232Port(const SerialInfoAnswer& answer, const TtyFacts* facts) {
  // With uartType "0" off USB, an answer of err 0 and type 4 still gives true, while type 0 or any
  // errno gives false.
  if (facts == nullptr || !facts->AbsentUart()) return true;
  // A driver that reports a UART type of its own has found the port, whatever the attribute said earlier.
  return answer.err == 0 && answer.type != 0;
}

}  // namespace platform
