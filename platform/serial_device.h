// The narrow interface through which the serial port class reaches a device: open, configure, modem lines,
// read with a deadline, write, flush input, is-RS-232, close; every failure is one SerialError. The termios
// device is the real one; the fake device (testing/serial/fake_serial_device.h) carries a scripted peer for
// protocol tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/serial_error.h"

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

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Opens the device exclusively.
  virtual SerialError Open(const std::string& path) = 0;
  // Closes the device. The device counts as closed afterwards, even when the close itself failed.
  virtual SerialError Close() = 0;
  virtual bool IsOpen() const = 0;

  // Raw mode, no flow control, the given speed and frame.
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
};

// A serial device on POSIX termios whose reads wait on the given clock's deadlines.
std::unique_ptr<SerialDevice> MakeTermiosDevice(Clock& clock);

}  // namespace platform
