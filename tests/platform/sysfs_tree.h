// A small copy of the kernel's device tree in a temporary folder: tty class entries with the device
// behind each (USB-serial adapters, CDC-ACM modems, on-board UARTs), the device-number links that lead
// from a character device to its entry, and a /dev folder with the nodes' names.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace test_sysfs {

namespace fs = std::filesystem;

// What a USB device says about itself.
struct Usb {
  std::string vendor = "0403";
  std::string product = "6001";
  std::string manufacturer = "Acme";
  std::string name = "USB Serial";
};

class SysfsTree {
 public:
  explicit SysfsTree(const std::string& tag)
      : root_(fs::temp_directory_path() / ("hlx_sysfs_" + tag + "_" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "class/tty");
    fs::create_directories(root_ / "dev/char");
    fs::create_directories(root_ / "devnodes");
  }
  ~SysfsTree() { fs::remove_all(root_); }
  SysfsTree(const SysfsTree&) = delete;
  SysfsTree& operator=(const SysfsTree&) = delete;

  std::string SysRoot() const { return root_.string(); }
  std::string TtyRoot() const { return (root_ / "class/tty").string(); }
  // Where the fixture's device nodes are named (the /dev of the tree).
  std::string DevRoot() const { return (root_ / "devnodes").string(); }

  // A USB-serial adapter (ttyUSB): the tty's device is the adapter's port on the usb-serial bus, below
  // the interface of the USB device usbDevice ("1-2"), which has a serial number unless it is empty.
  void AddUsbSerial(const std::string& tty, const std::string& usbDevice, const Usb& usb = {},
                    const std::string& serial = "") {
    const fs::path device = UsbDevice(usbDevice, usb, serial) / (usbDevice + ":1.0") / tty;
    AddEntry(tty, device, "usb-serial");
  }
  // A CDC-ACM device (ttyACM): the tty's device is the USB interface itself.
  void AddAcm(const std::string& tty, const std::string& usbDevice, const Usb& usb = {}, const std::string& serial = "") {
    AddEntry(tty, UsbDevice(usbDevice, usb, serial) / (usbDevice + ":1.0"), "usb");
  }
  // An on-board UART with the serial core's type attribute ("0" = probed and absent).
  void AddUart(const std::string& tty, const std::string& type) {
    const fs::path entry = AddEntry(tty, root_ / "devices/platform/serial8250" / tty, "platform");
    Write(entry / "type", type);
  }
  // A tty with no device behind it (a virtual console).
  void AddVirtual(const std::string& tty) { MakeEntry(tty); }
  void Remove(const std::string& tty) { fs::remove_all(root_ / "class/tty" / tty); }

  // Lets the device number major:minor lead to the tty entry, as /sys/dev/char does.
  void NumberDevice(unsigned major, unsigned minor, const std::string& tty) {
    const fs::path link = root_ / "dev/char" / (std::to_string(major) + ":" + std::to_string(minor));
    fs::remove(link);
    fs::create_directory_symlink(root_ / "class/tty" / tty, link);
  }
  // Files a device number under another class (memory devices, say).
  void NumberOtherDevice(unsigned major, unsigned minor, const std::string& className, const std::string& name) {
    const fs::path entry = root_ / "class" / className / name;
    fs::create_directories(entry);
    fs::create_directory_symlink(root_ / "class" / className, entry / "subsystem");
    fs::create_directory_symlink(entry, root_ / "dev/char" / (std::to_string(major) + ":" + std::to_string(minor)));
  }

  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }

 private:
  fs::path UsbDevice(const std::string& usbDevice, const Usb& usb, const std::string& serial) {
    const fs::path device = root_ / "devices/pci0000:00/usb1" / usbDevice;
    Write(device / "idVendor", usb.vendor);
    Write(device / "idProduct", usb.product);
    if (!usb.manufacturer.empty()) Write(device / "manufacturer", usb.manufacturer);
    if (!usb.name.empty()) Write(device / "product", usb.name);
    if (!serial.empty()) Write(device / "serial", serial);
    return device;
  }
  fs::path MakeEntry(const std::string& tty) {
    const fs::path entry = root_ / "class/tty" / tty;
    fs::create_directories(entry);
    fs::create_directory_symlink(root_ / "class/tty", entry / "subsystem");
    return entry;
  }
  fs::path AddEntry(const std::string& tty, const fs::path& device, const std::string& bus) {
    fs::create_directories(device);
    fs::create_directories(root_ / "bus" / bus);
    if (!fs::exists(device / "subsystem")) fs::create_directory_symlink(root_ / "bus" / bus, device / "subsystem");
    const fs::path entry = MakeEntry(tty);
    fs::create_directory_symlink(device, entry / "device");
    return entry;
  }

  fs::path root_;
};

}  // namespace test_sysfs
