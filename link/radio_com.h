// CRadioCom: the serial port plus the boot loader's command protocol (speed hunt and wake-up,
// identification with the link key, version, acknowledge exchanges, end), and the one link object.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/com.h"
#include "link/result_codes.h"

namespace radio_link {

// Bytes with a fixed meaning on the line.
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kSyn = 0x16;
inline constexpr std::uint8_t kCmdIdentify = 0x02;
inline constexpr std::uint8_t kCmdVersion = 0x50;
inline constexpr std::uint8_t kCmdEnd = 0x45;

inline constexpr std::uint16_t kIdentifySize = 48;
inline constexpr std::uint16_t kVersionSize = 16;
inline constexpr int kWaitAckTimeoutMs = 3000;

// How the loader answered at one speed of a speed hunt.
enum class HuntAnswer {
  kNoSyn,        // no SYN to the wake-up
  kNoAck,        // SYN, then no ACK once the line ran at the link speed
  kSynchronised,
  kNotSent,      // the wake-up could not be written; the hunt ended there
};

struct HuntStep {
  std::string speed;
  HuntAnswer answer;
};

class CRadioCom : public CCom {
 public:
  CRadioCom();

  // The speeds the last speed hunt tried, in order, with the loader's answer at each; for cause lines.
  const std::vector<HuntStep>& LastHunt() const { return m_lastHunt; }
  // The speed the loader answered the last hunt's wake-up at, 0 if it did not.
  std::uint32_t SynchronisedSpeed() const;
  // Called with each speed as the hunt starts trying it, so that a front end can show the hunt; may be empty.
  void SetHuntListener(std::function<void(const std::string& speed)> listener) { m_huntListener = std::move(listener); }
  // One step of the caller's message pump, run at the start of every synchronisation; the window hands its
  // own in for the length of a command. May be empty: the link itself knows no window.
  void SetMessagePump(std::function<void()> pump) { m_pump = std::move(pump); }
  void StepMessagePump() const {
    if (m_pump) m_pump();
  }
  // A stop request that the hunt looks at between its reads: once set, the hunt ends as failed at once.
  // Null for none; the flag must outlive its use here.
  void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }
  bool StopRequested() const { return m_stop != nullptr && m_stop->load(); }

  // How many reads each speed of the hunt waits for the loader's SYN: the Write's five, or one for a quick
  // look whether a radio is there at all (a station's wake-up, repeated every few seconds).
  void SetSynAttempts(int attempts) { m_synAttempts = attempts; }
  // 0 = synchronised (line at 19200 baud), 1 = failed.
  int Synchronise();
  // 1 if an ACK arrives within 3000 ms, else 0.
  int WaitAck();
  std::uint8_t NewSeed();
  // Key from identification bytes 32 to 43 and the seed; a seed of 0 always means key 0, because that is
  // all the loader can tell from the seed it receives.
  void DeriveKey(const std::uint8_t* id);
  // The settings text from its first comma on (",N,8,2" for "9600,N,8,2").
  std::string GetFrameText() const;

  int m_nStopBits = 2;

 private:
  int m_synAttempts;
  std::vector<HuntStep> m_lastHunt;
  std::function<void(const std::string&)> m_huntListener;
  std::function<void()> m_pump;
  const std::atomic<bool>* m_stop = nullptr;
};

// The eight bytes that wake the boot loader: "FLASHV" and the boot access code, high byte first.
std::array<std::uint8_t, 8> WakeUpCommand();

// Protocol operations: 1 on success; 0 on failure, with the result code written through result if not null.
int RadioOpenPort(CRadioCom& link, int* result);
int RadioClosePort(CRadioCom& link, int* result);
int RadioSync(CRadioCom& link, int* result);
int RadioIdentify(CRadioCom& link, std::uint8_t* id48, int* result);
int RadioSendSeed(CRadioCom& link, int* result);
int RadioReadVersion(CRadioCom& link, std::uint8_t* version16, int* result);
int RadioAckExchange(CRadioCom& link, int* result);
int RadioEnd(CRadioCom& link, int* result);

// The one link object of the process, used by the port search, the Write steps and the transfer worker.
CRadioCom& TheLink();

}  // namespace radio_link
