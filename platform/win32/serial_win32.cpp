// The COM device on the Win32 communications calls: exclusive CreateFileW, DCB for the line, COMMTIMEOUTS
// for a read that waits for the whole count up to a total time, PurgeComm, EscapeCommFunction.
#include <windows.h>

#include "platform/clock.h"
#include "platform/line_release.h"
#include "platform/serial_device.h"

namespace platform {
namespace {

SerialError ErrorOf(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS: return SerialError::kNone;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return SerialError::kNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return SerialError::kBusy;  // Windows gives a COM port to one program at a time
    case ERROR_INVALID_PARAMETER: return SerialError::kUnsupported;
    default: return SerialError::kIo;
  }
}

std::wstring WidePath(const std::string& path) { return std::wstring(path.begin(), path.end()); }

class Win32SerialDevice final : public SerialDevice {
 public:
  ~Win32SerialDevice() override { static_cast<void>(Close()); }

  SerialError Open(const std::string& path) override {
    static_cast<void>(Close());
    handle_ = CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return Fail();
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    if (!GetCommState(handle_, &dcb)) {
      const SerialError e = Fail();
      static_cast<void>(Close());
      return e == SerialError::kIo ? SerialError::kNotATerminal : e;
    }
    SetupComm(handle_, 4096, 4096);
    return SerialError::kNone;
  }

  SerialError Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return SerialError::kNone;
    const BOOL ok = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return ok ? SerialError::kNone : Fail();
  }

  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

  SerialError Configure(const LineSettings& s) override {
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    if (!GetCommState(handle_, &dcb)) return Fail();
    dcb.BaudRate = s.baud;
    dcb.ByteSize = static_cast<BYTE>(s.dataBits);
    dcb.Parity = s.parity == Parity::kEven   ? EVENPARITY
                 : s.parity == Parity::kOdd  ? ODDPARITY
                 : s.parity == Parity::kMark ? MARKPARITY
                 : s.parity == Parity::kSpace ? SPACEPARITY
                                              : NOPARITY;
    dcb.StopBits = s.stopHalfBits == 4 ? TWOSTOPBITS : s.stopHalfBits == 3 ? ONE5STOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = s.parity != Parity::kNone;
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = dcb.fInX = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(handle_, &dcb)) return Fail();
    return SerialError::kNone;
  }

  SerialError SetModemLines(bool dtr, bool rts) override {
    // A driver without modem lines refuses these; the line works without them.
    EscapeCommFunction(handle_, dtr ? SETDTR : CLRDTR);
    EscapeCommFunction(handle_, rts ? SETRTS : CLRRTS);
    return SerialError::kNone;
  }

  ReadResult Read(std::uint8_t* buf, std::size_t n, std::uint32_t timeoutMs) override {
    // A total time-out for the whole count: the read returns when all came or the time is up.
    COMMTIMEOUTS t{};
    t.ReadTotalTimeoutConstant = timeoutMs == 0 ? 1 : timeoutMs;
    t.WriteTotalTimeoutConstant = 5000;
    if (!SetCommTimeouts(handle_, &t)) return {0, Fail()};
    DWORD got = 0;
    if (!ReadFile(handle_, buf, static_cast<DWORD>(n), &got, nullptr)) return {got, Fail()};
    return {got, got == n ? SerialError::kNone : SerialError::kTimeout};
  }

  SerialError Write(const std::uint8_t* buf, std::size_t n) override {
    DWORD put = 0;
    if (!WriteFile(handle_, buf, static_cast<DWORD>(n), &put, nullptr)) return Fail();
    return put == n ? SerialError::kNone : SerialError::kTimeout;
  }

  SerialError FlushInput() override {
    return PurgeComm(handle_, PURGE_RXCLEAR | PURGE_RXABORT) ? SerialError::kNone : Fail();
  }

  SerialCheck IsSerialPort() override {
    if (handle_ == INVALID_HANDLE_VALUE) return SerialCheck::kCannotTell;
    COMMPROP p{};
    if (!GetCommProperties(handle_, &p)) return SerialCheck::kCannotTell;
    return p.dwProvSubType == PST_RS232 ? SerialCheck::kYes : SerialCheck::kNo;
  }

  int LastErrno() const override { return static_cast<int>(lastError_); }

 private:
  SerialError Fail() {
    lastError_ = GetLastError();
    return ErrorOf(lastError_);
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DWORD lastError_ = 0;
};

}  // namespace

std::unique_ptr<SerialDevice> MakeSystemDevice(Clock&) { return std::make_unique<Win32SerialDevice>(); }

void ReleaseOpenLine() noexcept {}

}  // namespace platform
