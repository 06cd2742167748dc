// What the cable doctor (hlx520-flash doctor) learns about the machine's serial ports, as plain values: each
// system's reader (platform/posix/doctor_facts.cpp, platform/win32/doctor_facts.cpp) fills them in, and the
// portable checks judge them, so that every check can be tested on values or a fixture tree alone.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial_device.h"

namespace platform::doctor {

// ---- Linux ----

// A file as stat() saw it.
struct FileFacts {
  bool exists = false;
  bool isCharDevice = false;
  bool isRegular = false;
  unsigned major = 0;
  unsigned minor = 0;
  unsigned uid = 0;
  unsigned gid = 0;
  unsigned mode = 0;  // permission bits
};

// Who this process is, as the process table says (/proc/self/status) and the user and group files name it.
struct Credentials {
  bool known = false;  // the process table said who this is
  unsigned uid = 0;
  unsigned gid = 0;
  std::vector<unsigned> groups;  // the supplementary groups of this login session
  std::string user;              // the user's name, empty when the user file has none
};

struct GroupEntry {
  std::string name;
  unsigned gid = 0;
  std::vector<std::string> members;
};

// One serial device, found in the device tree or named by --port.
struct LinuxPort {
  std::string path;        // as the machine names it: /dev/ttyUSB0
  std::string kernelName;  // ttyUSB0; empty when the device tree has no terminal for it
  FileFacts node;
  std::optional<bool> kernelAllows;  // whether the kernel lets this process read and write it (own machine only)
  bool ttyWithoutDevice = false;  // a terminal with no device behind it: the console, a virtual terminal
  bool pseudoTerminal = false;
  bool kernelConsole = false;  // the kernel writes its messages here (console=ttyS0 on its command line)
  std::string driver;     // the driver bound to the tty's device ("ftdi_sio"), empty when none
  std::string vendorId;   // the USB device's ids, empty off USB
  std::string productId;
  std::string description;  // "manufacturer product"
  std::string usbSerial;    // the USB device's serial number, empty when it has none
  std::string usbManufacturer;  // the USB device's own strings, as udev rules match them
  std::string usbProduct;
  std::string usbBcd;       // its bcdDevice, empty when it was not read
  std::string usbLocation;  // the USB device's place on the bus ("1-1.2")
  std::string interfaceNumber;  // bInterfaceNumber of the USB interface ("00")
  std::string byPathLink;   // /dev/serial/by-path/... leading to it, when one does
  std::vector<std::string> byIdLinks;  // by-id names udev gives it (or would give it, from its descriptors)
  std::optional<FileFacts> latencyTimer;  // the adapter's latency_timer attribute, when it has one
  int latencyMs = 0;
  std::vector<Holder> holders;  // pseudo-terminals too: the far end of the line is left out
  std::string lockFile;    // the uucp lock file that keeps the port (/run/lock/LCK..ttyUSB0), empty when none
  int lockPid = 0;         // the pid it names, 0 when it names none (no regular file)
  bool lockPidRuns = false;
  std::string lockProgram;  // the program of that pid, named as a holder is, empty when it cannot be told
  bool udevKnown = false;  // the udev database has an entry for the device
  std::map<std::string, std::string> udevProperties;
};

// A USB device that looks like a serial adapter, whatever became of it.
struct UsbAdapter {
  std::string location;  // "1-1.2"
  std::string vendorId;
  std::string productId;
  std::string description;
  std::string manufacturer;  // its own strings
  std::string product;
  std::string serial;
  std::string bcd;
  std::vector<std::string> interfaceDrivers;  // the driver of each interface, "" for one without
  bool hasTty = false;  // a terminal hangs off one of its interfaces
};

// One key of a udev rule line, KEY{attribute}OP"value": ATTRS{idVendor}=="1a86", GOTO="end".
struct RuleKey {
  std::string key;        // "ATTRS", "ENV", "SUBSYSTEM"...
  std::string attribute;  // "idVendor", "PRODUCT"; empty for a key without one
  std::string op;         // "==" and "!=" match; "=", "+=", "-=", ":=" assign
  std::string value;
};

// A udev rule line that hands USB devices with these ids to brltty, with every key of the line: its other
// conditions decide which of those devices it takes.
struct BrlttyClaim {
  std::string file;
  std::string vendorId;
  std::string productId;
  std::vector<RuleKey> keys;
};

struct LinuxFacts {
  std::string root = "/";  // every file was read under this folder
  Credentials credentials;
  std::vector<GroupEntry> groups;  // /etc/group
  bool udevDatabase = false;       // /run/udev/data exists (udev runs)
  bool modemManagerRuns = false;
  bool brlttyRuns = false;
  std::vector<BrlttyClaim> brlttyClaims;
  std::vector<LinuxPort> ports;
  std::vector<UsbAdapter> usbAdapters;
  bool portNamed = false;  // --port was given: only that port, and no look at the USB bus
};

// Reads the machine under root: every serial port, or only `port` (a path as the machine names it) when it is
// not empty. procRoot and the rest are taken under root as well.
LinuxFacts ReadLinuxFacts(const std::string& root, const std::string& port);

// The folder every file is read under: HLX520_SYSROOT, or "/".
std::string SystemRoot();

// The folder the doctor reads under, and a line to show when HLX520_SYSROOT was left aside.
struct RootChoice {
  std::string root;
  std::string note;
};
// `given` (--sysroot) when it is not empty; else HLX520_SYSROOT, except for root, who reads "/" unless the
// folder is named on the command line: a copy in the environment may have been planted by another user.
RootChoice ChooseSystemRoot(const std::string& given);

// The device path of COM number `number` among the ports of the machine under root, as that machine names
// it, by the numbering rule alone (this machine's pins name this machine's devices); empty when none.
std::string PortOfNumber(const std::string& root, int number);

// ---- Windows ----

struct WindowsPort {
  std::string name;          // "COM34"
  std::string friendlyName;  // "Prolific USB-to-Serial Comm Port (COM3)"
  std::string usbId;         // "067b:2303"
  bool listed = false;       // in the system's table of serial devices (SERIALCOMM): its driver runs
  bool hasProblem = false;   // the configuration manager reports a problem code
  std::uint32_t problemCode = 0;
  std::optional<std::uint32_t> openError;  // CreateFileW's error for a moment's open, 0 = opened; none = not tried
  bool updaterHolds = false;               // another updater's claim on the port is there
  int latencyMs = 0;                       // an FTDI adapter's LatencyTimer, 0 when it has none
  std::string latencyAdvice;               // how to lower it, from the driver's registry key
  std::string wineLink;    // under Wine, the prefix's link that the COM name is (".../dosdevices/com5"); else empty
  std::string wineDevice;  // the Unix device that link leads to ("/dev/pts/3"); empty when it leads to none
};

struct WindowsFacts {
  std::vector<WindowsPort> ports;
  bool portNamed = false;
};

// Reads the machine's COM ports: every one, or only `port` ("COM34") when it is not empty.
WindowsFacts ReadWindowsFacts(const std::string& port);

}  // namespace platform::doctor
