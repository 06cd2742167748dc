// CCom: the updater's only access to the serial line. Opens one COM port exclusively, configures it from a
// mode text ("9600,N,8,2"), reads an exact count of bytes under a total timeout and writes; every byte in
// both directions is XORed with the one-byte link key. Operations return nonzero for success, 0 for failure.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/serial_device.h"

namespace radio_link {

class LinkTap;

class CCom {
 public:
  static constexpr std::uint16_t kTxBufferSize = 2000;

  // Defaults, port closed, on the termios device and the real clock.
  CCom();
  virtual ~CCom();
  CCom(const CCom&) = delete;
  CCom& operator=(const CCom&) = delete;

  int Open();
  int Close();
  int SetOpen(int open);
  int SelectPort(int port);
  int SetSettings(std::string settings);
  void SetReadTimeout(int ms);
  int Read(std::uint8_t* buf, std::uint16_t n);
  int WriteByte(std::uint8_t b);
  // Writes of more than kTxBufferSize bytes are refused (0) without touching the line.
  int Write(const std::uint8_t* buf, std::uint16_t n);
  std::uint8_t GetSeed() const { return m_nSeed; }
  int IsRs232();
  void Delay(unsigned ms);
  // Sleeps ms on the link's clock; with a wait hook, in slices with the hook between them.
  void Pause(std::uint32_t ms);
  // Runs before every read, delay and pause slice, on whichever thread waits: the window repaints itself
  // from here while a Write waits on the line. Empty = none.
  void SetWaitHook(std::function<void()> hook) { m_waitHook = std::move(hook); }

  // Seams: the device and the clock are swapped for a fake device and a virtual clock in tests. Replacing
  // the device closes the old one. The clock must outlive this object's use of it.
  void UseDevice(std::unique_ptr<platform::SerialDevice> device);
  void UseClock(platform::Clock& clock);
  platform::Clock& GetClock() { return *m_clock; }
  platform::SerialDevice& Device() { return *m_hCom; }

  // Diagnostics of the last Open: the path tried, why it failed (kNone if it succeeded) and what the device
  // could tell about that (the programs holding the port, a setting the adapter did not take).
  const std::string& LastPath() const { return m_lastPath; }
  platform::SerialError LastOpenError() const { return m_lastOpenError; }
  const platform::FailureCause& LastOpenCause() const { return m_lastOpenCause; }

  // What the last read and the last write did, for the cause line of an exchange that failed.
  struct ReadNote {
    std::size_t wanted = 0;
    std::size_t got = 0;
    platform::SerialError error = platform::SerialError::kNone;
    int timeoutMs = 0;
    std::uint8_t firstByte = 0;  // unscrambled, when got > 0
  };
  const ReadNote& LastRead() const { return m_lastRead; }
  platform::SerialError LastWriteError() const { return m_lastWriteError; }

  // A tap that sees the line below the key (link/link_tap.h); null for none. It must outlive its use here.
  void SetTap(LinkTap* tap) { m_tap = tap; }

  // State, named as the rest of the updater knows it.
  int m_bOpen = 0;
  std::uint8_t m_nPort = 1;
  std::uint16_t m_nInQueue = 512;
  std::uint16_t m_nOutQueue = 512;
  std::string m_strSettings = "9600,N,8,2";
  int m_nReadTimeout = 1000;
  std::uint8_t m_bPlain = 0;
  std::uint8_t m_nSeed = 0;
  std::uint8_t m_nKey = 0;

 protected:
  int ApplySettings();
  int ApplyTimeouts();
  int SetInQueueSize(std::uint16_t size);
  int SetOutQueueSize(std::uint16_t size);
  // The provider subtype the port reports: kProviderSubTypeRs232 for a serial port,
  // kProviderSubTypeUnspecified for anything else, -1 when the device cannot tell.
  static constexpr int kProviderSubTypeRs232 = 1;
  static constexpr int kProviderSubTypeUnspecified = 0;
  int GetProviderSubType();

 private:
  // Keeps the device's account of a failed step of Open; returns Open's 0.
  int OpenFailed(platform::SerialError error);
  void NoteRead(const std::uint8_t* raw, std::uint16_t wanted, const platform::ReadResult& got, int timeoutMs);

  std::unique_ptr<platform::SerialDevice> m_hCom;
  platform::Clock* m_clock;
  std::array<std::uint8_t, kTxBufferSize> m_txBuf{};
  std::string m_lastPath;
  platform::SerialError m_lastOpenError = platform::SerialError::kNone;
  platform::FailureCause m_lastOpenCause;
  ReadNote m_lastRead;
  platform::SerialError m_lastWriteError = platform::SerialError::kNone;
  LinkTap* m_tap = nullptr;
  std::function<void()> m_waitHook;
};

}  // namespace radio_link
