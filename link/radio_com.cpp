#include "link/radio_com.h"

#include <build_settings.h>

namespace radio_link {

namespace {

// The speeds the loader may listen on, in the order they are tried.
constexpr const char* kHuntSpeeds[] = {"9600", "19200", "4800", "2400", "1200", "38400", "57600"};
constexpr const char* kLinkSpeed = "19200";
constexpr int kHuntReadTimeoutMs = 500;
constexpr unsigned kSpeedChangeSettleMs = 100;
constexpr int kSynAttempts = 5;
constexpr std::uint32_t kSynRetrySleepMs = 20;
constexpr int kAckAttempts = 5;
constexpr std::uint32_t kAckRetrySleepMs = 10;
constexpr unsigned kOpenSettleMs = 50;

void SetResult(int* result, int code) {
  if (result != nullptr) *result = code;
}

// Up to `attempts` one-byte reads, sleeping after each miss; true when `wanted` arrived. A stop request
// ends the wait as a miss.
bool AwaitByte(CRadioCom& link, std::uint8_t wanted, int attempts, std::uint32_t sleepMs) {
  for (int i = 0; i < attempts && !link.StopRequested(); ++i) {
    std::uint8_t b = 0;
    if (link.Read(&b, 1) && b == wanted) return true;
    link.Pause(sleepMs);
  }
  return false;
}

// Sends one command byte and expects one ACK back.
bool CommandAck(CRadioCom& link, std::uint8_t command) {
  std::uint8_t reply = 0;
  return link.WriteByte(command) && link.Read(&reply, 1) && reply == kAck;
}

}  // namespace

std::array<std::uint8_t, 8> WakeUpCommand() {
  constexpr std::uint16_t code = hlx520::build::kBootAccessCode;
  return {'F', 'L', 'A', 'S', 'H', 'V', static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code & 0xFF)};
}

CRadioCom::CRadioCom() : m_synAttempts(kSynAttempts) { m_nKey = 0; }

std::string CRadioCom::GetFrameText() const {
  // The first character is the speed's, so the search starts at the second.
  const std::size_t comma = m_strSettings.size() > 1 ? m_strSettings.find(',', 1) : std::string::npos;
  // A text without a frame gets the default one, so a speed hunt still builds complete settings.
  if (comma == std::string::npos) return ",N,8,2";
  return m_strSettings.substr(comma);
}

std::uint8_t CRadioCom::NewSeed() {
  const platform::LocalTime now = GetClock().Now();
  std::uint8_t seed = static_cast<std::uint8_t>(now.minute + now.second);
  m_nKey = 0;
  if (m_bPlain) seed = 0;
  m_nSeed = seed;
  return seed;
}

void CRadioCom::DeriveKey(const std::uint8_t* id) {
  if (id == nullptr) return;
  // The loader sees only the seed: 0 means an unscrambled link there, whatever the clock gave here.
  if (m_nSeed == 0) {
    m_nKey = 0;
    return;
  }
  if (m_bPlain) {
    m_nKey = m_nSeed;
    return;
  }
  std::uint8_t sum = 0;
  for (int i = 32; i <= 43; ++i) sum = static_cast<std::uint8_t>(sum + id[i]);
  m_nKey = static_cast<std::uint8_t>(sum ^ m_nSeed);
}

int CRadioCom::Synchronise() {
  const int savedTimeout = m_nReadTimeout;
  std::string frame = GetFrameText();
  frame.pop_back();
  frame += std::to_string(m_nStopBits);
  NewSeed();

  const auto wake = WakeUpCommand();
  int result = 1;
  m_lastHunt.clear();
  for (const char* speed : kHuntSpeeds) {
    if (StopRequested()) break;
    if (m_huntListener) m_huntListener(speed);
    m_lastHunt.push_back({speed, HuntAnswer::kNoSyn});
    SetReadTimeout(kHuntReadTimeoutMs);
    SetSettings(speed + frame);
    Delay(kSpeedChangeSettleMs);
    if (!Write(wake.data(), static_cast<std::uint16_t>(wake.size()))) {
      m_lastHunt.back().answer = HuntAnswer::kNotSent;
      break;
    }
    if (!AwaitByte(*this, kSyn, m_synAttempts, kSynRetrySleepMs)) continue;
    // The loader answers the wake-up on its own speed and then listens at the link speed for our ACK wait.
    m_lastHunt.back().answer = HuntAnswer::kNoAck;
    SetSettings(kLinkSpeed + frame);
    Delay(kSpeedChangeSettleMs);
    if (AwaitByte(*this, kAck, kAckAttempts, kAckRetrySleepMs)) {
      m_lastHunt.back().answer = HuntAnswer::kSynchronised;
      result = 0;
      break;
    }
  }
  SetReadTimeout(savedTimeout);
  return result;
}

std::uint32_t CRadioCom::SynchronisedSpeed() const {
  for (const HuntStep& step : m_lastHunt) {
    if (step.answer == HuntAnswer::kSynchronised) return static_cast<std::uint32_t>(std::stoul(step.speed));
  }
  return 0;
}

int CRadioCom::WaitAck() {
  const int savedTimeout = m_nReadTimeout;
  SetReadTimeout(kWaitAckTimeoutMs);
  std::uint8_t b = 0;
  const int ok = Read(&b, 1) && b == kAck ? 1 : 0;
  SetReadTimeout(savedTimeout);
  return ok;
}

int RadioOpenPort(CRadioCom& link, int* result) {
  if (!link.SetOpen(1)) {
    SetResult(result, ERR_PORT_OPEN);
    return 0;
  }
  link.Delay(kOpenSettleMs);
  return 1;
}

int RadioClosePort(CRadioCom& link, int* result) {
  if (!link.SetOpen(0)) {
    SetResult(result, ERR_PORT_CLOSE);
    return 0;
  }
  return 1;
}

int RadioSync(CRadioCom& link, int* result) {
  link.StepMessagePump();
  if (link.Synchronise() != 0) {
    SetResult(result, ERR_SYNC);
    return 0;
  }
  return 1;
}

int RadioSendSeed(CRadioCom& link, int* result) {
  const std::uint8_t packet[2] = {link.m_nSeed, kAck};
  std::uint8_t reply = 0;
  if (!link.Write(packet, 2) || !link.Read(&reply, 1) || reply != kAck) {
    SetResult(result, ERR_RESPONSE);
    return 0;
  }
  return 1;
}

int RadioIdentify(CRadioCom& link, std::uint8_t* id48, int* result) {
  if (id48 == nullptr) return 0;
  if (!link.WriteByte(kCmdIdentify) || !link.Read(id48, kIdentifySize)) {
    SetResult(result, ERR_RESPONSE);
    return 0;
  }
  if (!RadioSendSeed(link, result)) return 0;
  link.DeriveKey(id48);
  return 1;
}

int RadioAckExchange(CRadioCom& link, int* result) {
  if (!CommandAck(link, kAck)) {
    SetResult(result, ERR_RESPONSE);
    return 0;
  }
  return 1;
}

int RadioReadVersion(CRadioCom& link, std::uint8_t* version16, int* result) {
  if (version16 == nullptr) return 0;
  if (!link.WriteByte(kCmdVersion) || !link.Read(version16, kVersionSize)) {
    SetResult(result, ERR_RESPONSE);
    return 0;
  }
  return RadioAckExchange(link, result);
}

int RadioEnd(CRadioCom& link, int* result) {
  if (!CommandAck(link, kCmdEnd)) {
    SetResult(result, ERR_RESPONSE);
    return 0;
  }
  return 1;
}

CRadioCom& TheLink() {
  static CRadioCom link;
  return link;
}

}  // namespace radio_link
