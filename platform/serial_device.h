// The narrow interface through which the serial port class reaches a device: open, configure, modem lines,
// read with a deadline, write, flush input, is-RS-232, close. The termios device is the real one; the fake
// device (fake_serial_device.h) carries a scripted peer for protocol tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// Provider subtype answers of SerialDevice::ProviderSubType().
inline constexpr int kSubtypeRs232 = 1;
inline constexpr int kSubtypeUnknown = 0;

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Opens the device exclusively. Returns 0 or the errno-style cause of the failure.
  virtual int Open(const std::string& path) = 0;
  // Closes the device; false when the close itself failed. The device counts as closed afterwards.
  virtual bool Close() = 0;
  virtual bool IsOpen() const = 0;

  // Raw mode, no flow control, the given speed and frame.
  virtual bool Configure(const LineSettings& settings) = 0;
  // Drives DTR and RTS; devices without modem lines accept the call.
  virtual bool SetModemLines(bool dtr, bool rts) = 0;

  // Reads up to n bytes, returning once n arrived or timeoutMs passed (a total timeout, not per byte).
  // Returns the count received, or -1 on a device error (bytes received before it stay in buf).
  virtual long Read(std::uint8_t* buf, std::size_t n, std::uint32_t timeoutMs) = 0;
  // Sends all n bytes; false when they could not all be sent.
  virtual bool Write(const std::uint8_t* buf, std::size_t n) = 0;
  // Drops everything received and not yet read.
  virtual bool FlushInput() = 0;

  // kSubtypeRs232 for a serial port, kSubtypeUnknown for anything else, -1 when the device cannot tell.
  virtual int ProviderSubType() = 0;

  // errno of the last failed operation, 0 if none (for diagnostics only).
  virtual int LastError() const = 0;
};

// A serial device on POSIX termios whose reads wait on the given clock's deadlines.
std::unique_ptr<SerialDevice> MakeTermiosDevice(Clock& clock);

}  // namespace platform
