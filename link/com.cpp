#include "link/com.h"

#include <algorithm>
#include <vector>

#include "link/link_tap.h"
#include "platform/port_map.h"

namespace radio_link {

namespace {

// The device's answer as the port's 1/0.
int Succeeded(platform::SerialError error) { return error == platform::SerialError::kNone ? 1 : 0; }

}  // namespace

CCom::CCom() : m_hCom(platform::MakeSystemDevice(platform::RealClock())), m_clock(&platform::RealClock()) {}

// The device is an owned object here, so it is closed with the link; the process end would release it anyway.
CCom::~CCom() = default;

void CCom::UseDevice(std::unique_ptr<platform::SerialDevice> device) {
  if (m_hCom && m_hCom->IsOpen()) (void)m_hCom->Close();
  m_hCom = std::move(device);
  m_bOpen = 0;
}

void CCom::UseClock(platform::Clock& clock) { m_clock = &clock; }

int CCom::Open() {
  m_lastPath = platform::PortPath(m_nPort);
  m_lastOpenError = platform::SerialError::kNone;
  m_lastOpenCause = {};
  if (const platform::SerialError error = m_hCom->Open(m_lastPath); error != platform::SerialError::kNone) {
    return OpenFailed(error);
  }
  m_bOpen = 1;
  if (m_tap != nullptr) m_tap->OnOpened(m_lastPath);
  // From here on a failure leaves the device open; the caller's closing step releases it.
  if (!SetInQueueSize(m_nInQueue) || !SetOutQueueSize(m_nOutQueue)) return 0;
  if (!SetSettings(m_strSettings)) {
    // The device's own failure when it had one; otherwise the text itself could not be applied.
    const platform::SerialError error = platform::SerialErrorOfErrno(m_hCom->LastErrno());
    return OpenFailed(error != platform::SerialError::kNone ? error : platform::SerialError::kUnsupported);
  }
  if (!ApplyTimeouts()) return OpenFailed(platform::SerialError::kIo);
  const platform::SerialError lines = m_hCom->SetModemLines(true, false);
  return lines == platform::SerialError::kNone ? 1 : OpenFailed(lines);
}

int CCom::OpenFailed(platform::SerialError error) {
  m_lastOpenError = error;
  m_lastOpenCause = m_hCom->LastCause();
  return 0;
}

int CCom::Close() {
  if (m_tap != nullptr && m_bOpen) m_tap->OnClosed();
  m_bOpen = 0;
  return Succeeded(m_hCom->Close());
}

int CCom::SetOpen(int open) {
  if (m_bOpen == (open != 0 ? 1 : 0)) return 1;
  return open != 0 ? Open() : Close();
}

int CCom::SelectPort(int port) {
  const auto number = static_cast<std::uint8_t>(port & 0xFF);
  if (number != 0) m_nPort = number;
  if (!m_bOpen) return 1;
  if (!Close()) return 0;
  return Open();
}

int CCom::SetSettings(std::string settings) {
  settings.erase(std::remove(settings.begin(), settings.end(), ' '), settings.end());
  m_strSettings = std::move(settings);
  return m_bOpen ? ApplySettings() : 1;
}

void CCom::SetReadTimeout(int ms) {
  m_nReadTimeout = ms;
  if (m_bOpen) ApplyTimeouts();
}

int CCom::ApplySettings() {
  const auto settings = platform::ParseModeText(m_strSettings);
  if (!settings) return 0;
  if (!Succeeded(m_hCom->Configure(*settings))) return 0;
  if (m_tap != nullptr) m_tap->OnLineSettings(m_strSettings);
  // DTR asserted powers the cable's level converter; RTS stays inactive.
  return Succeeded(m_hCom->SetModemLines(true, false));
}

// The device takes the total timeout with every read, so there is nothing to hand over in advance.
int CCom::ApplyTimeouts() { return m_hCom->IsOpen() ? 1 : 0; }

// The termios driver sizes its own queues; the sizes are kept for what they document.
int CCom::SetInQueueSize(std::uint16_t size) {
  m_nInQueue = size;
  return 1;
}

int CCom::SetOutQueueSize(std::uint16_t size) {
  m_nOutQueue = size;
  return 1;
}

int CCom::Read(std::uint8_t* buf, std::uint16_t n) {
  if (!m_bOpen || (buf == nullptr && n != 0)) return 0;
  if (m_waitHook) m_waitHook();
  const int timeoutMs = std::max(m_nReadTimeout, 0);
  const platform::ReadResult got = m_hCom->Read(buf, n, static_cast<std::uint32_t>(timeoutMs));
  NoteRead(buf, n, got, timeoutMs);
  if (got.count < n) return 0;  // what did arrive stays in buf as it came off the line
  for (std::uint16_t i = 0; i < n; ++i) buf[i] ^= m_nKey;
  return 1;
}

void CCom::NoteRead(const std::uint8_t* raw, std::uint16_t wanted, const platform::ReadResult& got, int timeoutMs) {
  m_lastRead = ReadNote{wanted, got.count, got.error, timeoutMs, 0};
  if (got.count > 0) m_lastRead.firstByte = static_cast<std::uint8_t>(raw[0] ^ m_nKey);
  if (m_tap == nullptr) return;
  std::vector<std::uint8_t> plain(raw, raw + got.count);
  for (std::uint8_t& b : plain) b ^= m_nKey;
  m_tap->OnReceived(plain.data(), plain.size(), wanted, got.error);
}

int CCom::WriteByte(std::uint8_t b) { return Write(&b, 1); }

int CCom::Write(const std::uint8_t* buf, std::uint16_t n) {
  if (!m_bOpen || n > kTxBufferSize || (buf == nullptr && n != 0)) return 0;
  for (std::uint16_t i = 0; i < n; ++i) m_txBuf[i] = static_cast<std::uint8_t>(buf[i] ^ m_nKey);
  (void)m_hCom->FlushInput();
  if (m_tap != nullptr) m_tap->OnSent(buf, n);
  m_lastWriteError = m_hCom->Write(m_txBuf.data(), n);
  return Succeeded(m_lastWriteError);
}

// The port is asked twice, as the properties query is made once for its size and once for its contents.
int CCom::GetProviderSubType() {
  Delay(10);
  const platform::SerialCheck first = m_hCom->IsSerialPort();
  Delay(10);
  const platform::SerialCheck second = m_hCom->IsSerialPort();
  Delay(10);
  if (first == platform::SerialCheck::kCannotTell || second == platform::SerialCheck::kCannotTell) return -1;
  return second == platform::SerialCheck::kYes ? kProviderSubTypeRs232 : kProviderSubTypeUnspecified;
}

int CCom::IsRs232() {
  Delay(10);
  const int answer = GetProviderSubType() == kProviderSubTypeRs232 ? 1 : 0;
  Delay(10);
  return answer;
}

void CCom::Delay(unsigned ms) {
  if (m_waitHook) m_waitHook();
  m_clock->BusyWait(ms);
}

void CCom::Pause(std::uint32_t ms) {
  if (!m_waitHook) {
    m_clock->Sleep(ms);
    return;
  }
  // Slices short enough that a window waiting here looks alive.
  constexpr std::uint32_t kSliceMs = 50;
  for (std::uint32_t left = ms; left > 0;) {
    m_waitHook();
    const std::uint32_t slice = left < kSliceMs ? left : kSliceMs;
    m_clock->Sleep(slice);
    left -= slice;
  }
}

}  // namespace radio_link
