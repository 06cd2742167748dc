#pragma once
// The simulated HLX-520 boot loader's side of the line protocol, free of any terminal: bytes in (with the
// speed they arrived at), bytes out, one log line per command.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tools/radio_sim/sim_config.h"
#include "tools/radio_sim/sim_flash.h"

namespace radio_sim {

inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kSyn = 0x16;
inline constexpr unsigned kSessionSpeed = 19200;

enum class LoaderState {
  kListening,     // key 0, waiting for the wake-up at the listening speed
  kAwaitingSpeed, // SYN sent; the ACK goes out once the line runs at the session speed
  kSession        // talking at the session speed
};

class SimEngine {
 public:
  SimEngine(SimConfig config, SimFlash& flash);

  // Bytes from the updater, as they came off the line while it ran at `baud`.
  void Receive(std::span<const std::uint8_t> bytes, unsigned baud);
  // The line's current speed; a wake-up waiting for the session speed is acknowledged once it matches.
  void LineSpeed(unsigned baud);
  // The updater never switched to the session speed: back to listening.
  void AbandonWakeUp();

  // What the radio sends now, already scrambled; emptied by the call.
  std::vector<std::uint8_t> TakeOutput();
  // One line per command handled since the last call.
  std::vector<std::string> TakeLog();

  LoaderState State() const { return m_state; }
  std::uint8_t Key() const { return m_key; }
  bool LineDropRequested() const { return m_dropLine; }
  // The session that checked the high area has ended with an acknowledged 0x45.
  bool Finished() const { return m_finished; }
  unsigned Commands() const { return m_commands; }
  // How long the command just handled keeps the loader busy before its reply goes out (a block erase takes
  // its time); emptied by the call.
  unsigned TakeBusyMs() { return std::exchange(m_busyMs, 0u); }

 private:
  using Handler = void (SimEngine::*)();
  struct Command {
    std::uint8_t code;
    const char* name;
    Handler handler;
  };
  static const Command kCommands[];

  bool MatchWakeUp(std::uint8_t raw);  // true when raw completed a wake-up
  void OnWakeUp();
  void Parse(std::uint8_t byte);
  std::size_t PacketLength() const;
  void Dispatch();
  bool BeginCommand(const char* name);  // counts it, applies silence and stray faults; false = silent
  void Reply(std::span<const std::uint8_t> bytes);
  void ReplyByte(std::uint8_t byte);
  void Log(std::string line);
  void Restart();

  void OnIdentify();
  void OnSeed();
  void OnBootId();
  void OnVersion();
  void OnAckExchange();
  void OnErase();
  void OnRecord();
  void OnAreaCheck();
  void OnEnd();
  Record16 FlashRecord(std::uint32_t address, std::size_t length) const;

  SimConfig m_config;
  SimFlash& m_flash;
  std::uint8_t m_wakeUp[8];
  std::uint8_t m_window[8] = {};
  std::size_t m_windowFill = 0;

  LoaderState m_state = LoaderState::kListening;
  std::uint8_t m_key = 0;
  bool m_awaitingSeed = false;
  std::vector<std::uint8_t> m_packet;  // unscrambled bytes of the command being received
  unsigned m_sessionErases = 0;
  bool m_highChecked = false;

  unsigned m_commands = 0;
  unsigned m_records = 0;
  unsigned m_ends = 0;
  unsigned m_identifies = 0;
  unsigned m_checks = 0;
  unsigned m_busyMs = 0;
  bool m_silent = false;
  bool m_silenceSpent = false;
  bool m_flipSpent = false;
  bool m_dropLine = false;
  bool m_finished = false;

  std::vector<std::uint8_t> m_output;
  std::vector<std::string> m_log;
};

}  // namespace radio_sim
