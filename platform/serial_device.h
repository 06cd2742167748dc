// The narrow interface through which the serial port class reaches a device: open, configure, modem lines,
// read with a deadline, write, flush input, is-RS-232, close; every failure is one SerialError. The termios
// device is the real one; the fake device (testing/serial/fake_serial_device.h) carries a scripted peer for
// protocol tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_holders.h"
#include "platform/serial_error.h"
#include "platform/sysfs_port.h"
#include "platform/uucp_lock.h"

namespace platform {

class Clock;

enum class Parity : char { kNone = 'N', kEven = 'E', kOdd = 'O', kMark = 'M', kSpace = 'S' };

// Stop bits in half bits, so that 1.5 is representable: 2 = one, 3 = one and a half, 4 = two.
struct LineSettings {
  std::uint32_t baud = 9600;
  Parity parity = Parity::kNone;
  int dataBits = 8;
  int stopHalfBits = 2;

  int StopBits() const { return stopHalfBits / 2; }
  bool operator==(const LineSettings&) const = default;
};

// Reads a mode text the way the classic device-control-block builder does: "baud,parity,data,stop" with
// blanks removed by the caller. Parity is a letter (N, E, O, M, S, either case), data bits 5 to 8, stop
// bits 1, 1.5 or 2; trailing fields may be left out (N, 8, 1). Two-digit speeds are the old abbreviations
// (96 = 9600, 19 = 19200). Returns nothing for text it cannot read.
std::optional<LineSettings> ParseModeText(std::string_view text);

// What a read delivered: the bytes that arrived (kept in the caller's buffer) and why it stopped short,
// if it did. error is kNone exactly when every byte asked for arrived.
struct [[nodiscard]] ReadResult {
  std::size_t count = 0;
  SerialError error = SerialError::kNone;

  bool operator==(const ReadResult&) const = default;
};

// Whether a device is a serial port (an RS-232 line) or something else behind a terminal interface.
enum class SerialCheck { kYes, kNo, kCannotTell };

// What a device knows about its last failure beyond the error value, for the operator's cause line.
struct FailureCause {
  std::vector<Holder> holders;  // kBusy: other programs that have the device open
  int lockPid = 0;              // kBusy: the running process that a lock file names
  std::string setting;          // kUnsupported: the line setting the device did not take, as "stop bits: 2 asked, 1 kept"

  bool operator==(const FailureCause&) const = default;
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Opens the device exclusively: kBusy while another program has it open or a lock file names a running
  // process (LastCause says which), kNotATerminal for anything that is no terminal.
  virtual SerialError Open(const std::string& path) = 0;
  // Closes the device. The device counts as closed afterwards, even when the close itself failed.
  virtual SerialError Close() = 0;
  virtual bool IsOpen() const = 0;

  // Raw mode, no flow control, the given speed and frame; kUnsupported when the device did not take them
  // all (LastCause names the setting).
  virtual SerialError Configure(const LineSettings& settings) = 0;
  // Drives DTR and RTS; devices without modem lines accept the call.
  virtual SerialError SetModemLines(bool dtr, bool rts) = 0;

  // Reads up to n bytes, returning once n arrived or timeoutMs passed (a total timeout, not per byte).
  // A short read ends with kTimeout, or with the device failure that ended it.
  virtual ReadResult Read(std::uint8_t* buf, std::size_t n, std::uint32_t timeoutMs) = 0;
  // Sends all n bytes.
  virtual SerialError Write(const std::uint8_t* buf, std::size_t n) = 0;
  // Drops everything received and not yet read.
  virtual SerialError FlushInput() = 0;

  // kCannotTell when the device is not open or does not answer.
  virtual SerialCheck IsSerialPort() = 0;

  // errno of the last failed operation, 0 if none or if the failure had no operating-system cause.
  virtual int LastErrno() const = 0;
  // The cause of the last failed Open or Configure, as far as the device can tell; empty otherwise.
  virtual FailureCause LastCause() const { return {}; }
};

// Where the termios device looks, and two of its questions to the kernel, replaceable so that tests can
// stand in for the devices and drivers found in the field.
struct TermiosOptions {
  std::string sysRoot = "/sys";
  std::string procRoot = "/proc";
  std::string lockDir = kDefaultLockDir;
  // How the open port answers the serial-information request; empty = ask the kernel.
  std::function<SerialInfoAnswer(int fd)> serialInfo;
  // Runs right after the line settings are applied and before they are read back, as a driver that
  // changes what it was given would act; empty = nothing.
  std::function<void(int fd)> afterApply;
};

// A serial device on POSIX termios whose reads wait on the given clock's deadlines.
std::unique_ptr<SerialDevice> MakeTermiosDevice(Clock& clock, TermiosOptions options = {});

// The first line setting a driver did not take, described for the operator ("stop bits: 2 asked, 1
// kept"); empty when every setting took. `flowControl` is whether the driver left any flow control on.
// A device whose frame is fixed (a pseudo-terminal always runs 8 data bits without parity) is compared
// on speed, stop bits and flow control only.
std::string SettingNotTaken(const LineSettings& asked, const LineSettings& kept, bool flowControl, bool frameFixed);

}  // namespace platform
