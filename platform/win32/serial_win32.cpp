// The serial device on the Win32 communications API; the only file of the updater that sees a DCB.
//
// Sharing: Windows opens a COM port for one program at a time (CreateFileW with no sharing), so the open
// itself is the lock; a port another program has open fails with "access denied", which is kBusy here.
// A named mutex per port keeps updaters apart also where the open is not exclusive (Wine), and is looked
// at before the open, which would raise DTR on a line another updater is using.
//
// Reads: SetCommTimeouts gives each ReadFile a total deadline, so a read sleeps in the driver until its
// bytes arrive or the time is up, as poll() does on Linux; nothing spins.
#include <windows.h>

#include "platform/clock.h"
#include "platform/serial_device.h"
#include "platform/win32/line_release.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_answers.h"

namespace platform {
namespace {

using windows::IoErrorOf;
using windows::OpenErrorOf;

// The line settings a port runs with, read back from its DCB.
LineSettings SettingsOf(const DCB& dcb) {
  LineSettings s;
  s.baud = dcb.BaudRate;
  s.dataBits = dcb.ByteSize;
  switch (dcb.Parity) {
    case EVENPARITY: s.parity = Parity::kEven; break;
    case ODDPARITY: s.parity = Parity::kOdd; break;
    case MARKPARITY: s.parity = Parity::kMark; break;
    case SPACEPARITY: s.parity = Parity::kSpace; break;
    default: s.parity = Parity::kNone; break;
  }
  s.stopHalfBits = dcb.StopBits == TWOSTOPBITS ? 4 : dcb.StopBits == ONE5STOPBITS ? 3 : 2;
  return s;
}

BYTE ParityOf(Parity p) {
  switch (p) {
    case Parity::kEven: return EVENPARITY;
    case Parity::kOdd: return ODDPARITY;
    case Parity::kMark: return MARKPARITY;
    case Parity::kSpace: return SPACEPARITY;
    case Parity::kNone: break;
  }
  return NOPARITY;
}

// How long a write may make no progress before it counts as failed (no flow control is in use, so only a
// dead line stalls it).
constexpr DWORD kWriteStallMs = 5000;

class Win32Device final : public SerialDevice {
 public:
  explicit Win32Device(Clock& clock) : clock_(clock) {}
  ~Win32Device() override { NoteLineClosed(handle_.Get()); }

  SerialError Open(const std::string& path) override {
    if (handle_.Valid()) (void)Close();
    cause_ = {};
    if (path.empty()) return Fail(SerialError::kNotFound, ERROR_FILE_NOT_FOUND);
    // Without a claim (no named objects for this user) the exclusive open alone keeps others out.
    UniqueHandle claim(::CreateMutexW(nullptr, FALSE, WideOf(ClaimName(path)).c_str()));
    if (claim.Valid() && ::GetLastError() == ERROR_ALREADY_EXISTS) return Fail(SerialError::kBusy, ERROR_ACCESS_DENIED);
    UniqueHandle h(::CreateFileW(WideOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h.Valid()) return Fail(OpenErrorOf(::GetLastError()), ::GetLastError());
    // Anything that takes no comm state (a file, a printer) is no serial line.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (::GetCommState(h.Get(), &dcb) == 0) return Fail(SerialError::kNotATerminal, ::GetLastError());
    (void)::SetupComm(h.Get(), 4096, 4096);  // a driver that keeps its own buffer sizes works all the same
    handle_ = std::move(h);
    claim_ = std::move(claim);
    timeoutsMs_ = kNoTimeouts;
    NoteLineOpened(handle_.Get());
    lastError_ = 0;
    return SerialError::kNone;
  }

  SerialError Close() override {
    if (!handle_.Valid()) return SerialError::kNone;
    NoteLineClosed(handle_.Get());
    const bool closed = handle_.Reset();
    const DWORD err = ::GetLastError();
    claim_.Reset();
    return closed ? SerialError::kNone : Fail(SerialError::kIo, err);
  }

  bool IsOpen() const override { return handle_.Valid(); }

  SerialError Configure(const LineSettings& s) override {
    cause_ = {};
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (::GetCommState(handle_.Get(), &dcb) == 0) return FailIo();
    dcb.BaudRate = s.baud;
    dcb.ByteSize = static_cast<BYTE>(s.dataBits);
    dcb.Parity = ParityOf(s.parity);
    dcb.StopBits = s.stopHalfBits == 4 ? TWOSTOPBITS : s.stopHalfBits == 3 ? ONE5STOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = s.parity != Parity::kNone;
    // Raw, no flow control of any kind; DTR on and RTS off are set here too, so that the lines do not
    // flick between the state and the modem-line call.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    if (::SetCommState(handle_.Get(), &dcb) == 0) {
      const DWORD err = ::GetLastError();
      if (IoErrorOf(err) != SerialError::kUnsupported) return Fail(IoErrorOf(err), err);
    }
    // A driver may take a state and run another, so what it kept is read back, as on Linux.
    DCB kept{};
    kept.DCBlength = sizeof kept;
    if (::GetCommState(handle_.Get(), &kept) == 0) return FailIo();
    const bool flow = kept.fOutxCtsFlow || kept.fOutxDsrFlow || kept.fOutX || kept.fInX ||
                      kept.fRtsControl == RTS_CONTROL_HANDSHAKE || kept.fDtrControl == DTR_CONTROL_HANDSHAKE;
    cause_.setting = SettingNotTaken(s, SettingsOf(kept), flow, false);
    return cause_.setting.empty() ? SerialError::kNone : Fail(SerialError::kUnsupported, ERROR_INVALID_PARAMETER);
  }

  SerialError SetModemLines(bool dtr, bool rts) override {
    if (::EscapeCommFunction(handle_.Get(), dtr ? SETDTR : CLRDTR) == 0 && !windows::NoModemLines(::GetLastError())) {
      return FailIo();
    }
    if (::EscapeCommFunction(handle_.Get(), rts ? SETRTS : CLRRTS) == 0 && !windows::NoModemLines(::GetLastError())) {
      return FailIo();
    }
    return SerialError::kNone;
  }

  ReadResult Read(std::uint8_t* buf, std::size_t n, std::uint32_t timeoutMs) override {
    if (!handle_.Valid()) return {0, Fail(SerialError::kIo, ERROR_INVALID_HANDLE)};
    std::size_t got = 0;
    const std::uint64_t deadline = clock_.MonotonicMs() + timeoutMs;
    while (got < n) {
      const std::uint64_t now = clock_.MonotonicMs();
      const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
      if (!SetReadTimeout(left)) return {got, FailIo()};
      DWORD r = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - got, 1u << 20));
      if (::ReadFile(handle_.Get(), buf + got, want, &r, nullptr) == 0) {
        const DWORD err = ::GetLastError();
        ClearErrors();
        return {got + r, Fail(IoErrorOf(err), err)};
      }
      got += r;
      if (r == 0 && left == 0) return {got, Fail(SerialError::kTimeout, ERROR_SEM_TIMEOUT)};
      // A read that came back empty before its deadline: a line error (framing, overrun) ended it early.
      if (r == 0) ClearErrors();
    }
    return {got, SerialError::kNone};
  }

  SerialError Write(const std::uint8_t* buf, std::size_t n) override {
    if (!handle_.Valid()) return Fail(SerialError::kIo, ERROR_INVALID_HANDLE);
    std::size_t sent = 0;
    while (sent < n) {
      DWORD w = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - sent, 1u << 20));
      if (::WriteFile(handle_.Get(), buf + sent, want, &w, nullptr) == 0) {
        const DWORD err = ::GetLastError();
        ClearErrors();
        return Fail(IoErrorOf(err), err);
      }
      if (w == 0) return Fail(SerialError::kTimeout, ERROR_SEM_TIMEOUT);
      sent += w;
    }
    return SerialError::kNone;
  }

  SerialError FlushInput() override {
    if (::PurgeComm(handle_.Get(), PURGE_RXCLEAR | PURGE_RXABORT) == 0) return FailIo();
    return SerialError::kNone;
  }

  SerialCheck IsSerialPort() override {
    if (!handle_.Valid()) return SerialCheck::kCannotTell;
    COMMPROP props{};
    if (::GetCommProperties(handle_.Get(), &props) == 0) return SerialCheck::kCannotTell;
    return props.dwProvSubType == PST_RS232 ? SerialCheck::kYes : SerialCheck::kNo;
  }

  int LastErrno() const override { return static_cast<int>(lastError_); }
  FailureCause LastCause() const override { return cause_; }

 private:
  static constexpr DWORD kNoTimeouts = 0xFFFFFFFF;

  // The name of a port's claim, the same for every way of naming the port.
  static std::string ClaimName(const std::string& path) {
    const int number = windows::ComNumberOf(path);
    std::string name = number != 0 ? "COM" + std::to_string(number) : path;
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    return "Global\\hlx520-serial-" + name;
  }

  // One total deadline per ReadFile; a read with no time left takes what is there and returns at once.
  // The write side gets a stall limit of its own.
  bool SetReadTimeout(DWORD ms) {
    if (ms == timeoutsMs_) return true;
    COMMTIMEOUTS t{};
    if (ms == 0) {
      t.ReadIntervalTimeout = MAXDWORD;
    } else {
      t.ReadTotalTimeoutConstant = ms;
    }
    t.WriteTotalTimeoutConstant = kWriteStallMs;
    if (::SetCommTimeouts(handle_.Get(), &t) == 0) return false;
    timeoutsMs_ = ms;
    return true;
  }

  // A line error stops the driver's reads and writes until it is cleared.
  void ClearErrors() {
    DWORD errors = 0;
    (void)::ClearCommError(handle_.Get(), &errors, nullptr);
  }

  SerialError FailIo() {
    const DWORD err = ::GetLastError();
    return Fail(IoErrorOf(err), err);
  }
  SerialError Fail(SerialError error, DWORD err) {
    lastError_ = err;
    return error;
  }

  Clock& clock_;
  UniqueHandle handle_;
  UniqueHandle claim_;  // this process's claim on the port, held while it is open
  DWORD timeoutsMs_ = kNoTimeouts;
  DWORD lastError_ = 0;
  FailureCause cause_;
};

}  // namespace

std::unique_ptr<SerialDevice> MakeSystemDevice(Clock& clock) { return std::make_unique<Win32Device>(clock); }

}  // namespace platform
