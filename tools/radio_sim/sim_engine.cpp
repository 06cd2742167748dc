/*
 * Plays the loader's side of the update protocol without touching the line itself. Receive looks
 * for the wake-up in the raw bytes, then unmasks session bytes and collects them in m_packet until
 * PacketLength is reached, when Dispatch runs the handler from the command table. Replies and log
 * lines pile up until TakeOutput and TakeLog fetch them. A session needs the wake-up first and
 * then LineSpeed with the session speed; Restart takes the engine back to listening from any
 * point. Occurrence counters outlive a restart, so faults are counted over the engine's life.
 */
#include "tools/radio_sim/sim_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace radio_sim {
namespace {

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

const char* ReplyName(bool ok) { return ok ? "ACK" : "NAK"; }

// Addresses travel high byte first: 01 04 00 is 0x010400.
std::uint32_t Address24(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

const char* FlashReason(FlashResult result) {
  switch (result) {
    case FlashResult::kOk: return "";
    case FlashResult::kOutOfRange: return " (out of range)";
    case FlashResult::kMisaligned: return " (misaligned)";
    case FlashResult::kNotProgrammed: return " (not programmed as sent)";
  }
  return "";
}

}  // namespace

// Parse accepts a first byte only if it is listed here. A command longer than one byte also needs
// its length in PacketLength, or it is dispatched after its first byte.
const SimEngine::Command SimEngine::kCommands[] = {
    {0x02, "identify", &SimEngine::OnIdentify}, {0x40, "bootid", &SimEngine::OnBootId},
    {0x50, "version", &SimEngine::OnVersion},   {kAck, "ack", &SimEngine::OnAckExchange},
    {0x52, "erase", &SimEngine::OnErase},       {0x58, "record", &SimEngine::OnRecord},
    {0xF3, "check", &SimEngine::OnAreaCheck},   {0x45, "end", &SimEngine::OnEnd},
};

SimEngine::SimEngine(SimConfig config, SimFlash& flash) : m_config(config), m_flash(flash) {
  std::memcpy(m_wakeUp, "FLASHV", 6);
  // The access code follows the text high byte first, so 0x5AA5 is expected as 5A A5.
  m_wakeUp[6] = static_cast<std::uint8_t>(m_config.accessCode >> 8);
  m_wakeUp[7] = static_cast<std::uint8_t>(m_config.accessCode & 0xFF);
}

void SimEngine::Receive(std::span<const std::uint8_t> bytes, unsigned baud) {
  std::size_t ignored = 0;
  for (std::uint8_t raw : bytes) {
    if (m_dropLine) return;
    // The wake-up is always sent plain, and heard in any state: an updater starting a new Write
    // finds the loader wherever the last one left it.
    if (baud != m_config.listenSpeed) {
      // A wake-up must arrive whole at the listening speed, so a byte at another speed discards
      // what was matched so far.
      m_windowFill = 0;
    } else if (MatchWakeUp(raw)) {
      continue;
    }
    if (m_state == LoaderState::kSession && baud == kSessionSpeed) {
      Parse(static_cast<std::uint8_t>(raw ^ m_key));
    } else {
      ++ignored;
    }
  }
  // At the listening speed stray bytes are the normal run-up to a wake-up; elsewhere they are worth a line.
  if (ignored > 0 && baud != m_config.listenSpeed) {
    Log("- noise " + std::to_string(ignored) + " bytes at " + std::to_string(baud));
  }
}

// Keeps the latest bytes in a sliding window, so a wake-up is found even right behind stray bytes
// or a false start such as an extra F.
bool SimEngine::MatchWakeUp(std::uint8_t raw) {
  if (m_windowFill == sizeof m_window) {
    std::memmove(m_window, m_window + 1, sizeof m_window - 1);
    --m_windowFill;
  }
  m_window[m_windowFill++] = raw;
  if (m_windowFill < sizeof m_window || std::memcmp(m_window, m_wakeUp, sizeof m_window) != 0) return false;
  OnWakeUp();
  return true;
}

void SimEngine::OnWakeUp() {
  m_windowFill = 0;
  // Must precede BeginCommand, which would otherwise keep the loader silent. Marking the silence
  // as spent stops the still-exceeded count from starting it again.
  if (m_silent) {
    m_silent = false;
    m_silenceSpent = true;
  }
  // Clears the key before the reply, so the SYN goes out plain even when the wake-up interrupts a
  // masked session.
  Restart();
  if (!BeginCommand("wake")) return;
  ReplyByte(kSyn);
  m_state = LoaderState::kAwaitingSpeed;
  Log("wake " + std::to_string(m_config.listenSpeed) + " -> SYN");
}

void SimEngine::LineSpeed(unsigned baud) {
  if (m_state != LoaderState::kAwaitingSpeed || baud != kSessionSpeed) return;
  m_state = LoaderState::kSession;
  if (!BeginCommand("sync")) return;
  ReplyByte(kAck);
  Log("sync " + std::to_string(kSessionSpeed) + " -> ACK");
}

void SimEngine::AbandonWakeUp() {
  if (m_state != LoaderState::kAwaitingSpeed) return;
  Restart();
  Log("- wake-up abandoned: the line never switched to " + std::to_string(kSessionSpeed));
}

void SimEngine::Parse(std::uint8_t byte) {
  // A seed can have any value, so it skips this test. Otherwise unknown bytes are dropped one at a
  // time until a command code turns up.
  if (m_packet.empty() && !m_awaitingSeed) {
    const bool known = std::any_of(std::begin(kCommands), std::end(kCommands),
                                   [byte](const Command& c) { return c.code == byte; });
    if (!known) {
      Log("- unknown byte " + Hex(byte, 2));
      return;
    }
  }
  m_packet.push_back(byte);
  if (m_packet.size() == PacketLength()) Dispatch();
}

std::size_t SimEngine::PacketLength() const {
  if (m_awaitingSeed) return 2;  // the seed, then ACK
  switch (m_packet.front()) {
    case 0x52: return 3;
    case 0xF3: return 9;
    // The count is the fifth byte, so five are awaited before the full length is known: five of
    // header, the data and one sum byte. A count of 128 makes 134.
    case 0x58: return m_packet.size() < 5 ? 5 : 6 + std::size_t{m_packet[4]};
    default: return 1;
  }
}

void SimEngine::Dispatch() {
  if (m_awaitingSeed) {
    m_awaitingSeed = false;
    if (BeginCommand("seed")) OnSeed();
  } else {
    for (const Command& command : kCommands) {
      if (command.code != m_packet.front()) continue;
      if (BeginCommand(command.name)) (this->*command.handler)();
      break;
    }
  }
  // Cleared only after the handler, which reads its arguments from the packet. The seed or the
  // next command must start from an empty one.
  m_packet.clear();
}

// Counts wake, sync and seed as commands too. With silentAfter 3, wake, sync and identify are
// answered and the seed is not. On false the caller must skip its reply and its work.
bool SimEngine::BeginCommand(const char* name) {
  ++m_commands;
  const Faults& faults = m_config.faults;
  if (faults.silentAfter != 0 && m_commands > faults.silentAfter && !m_silenceSpent) m_silent = true;
  if (m_silent) {
    Log(std::string(name) + " -> silent (fault)");
    return false;
  }
  if (faults.strayBefore == m_commands) {
    for (unsigned i = 0; i < faults.strayCount; ++i) ReplyByte(0x00);
    Log("- " + std::to_string(faults.strayCount) + " stray bytes before the reply (fault)");
  }
  return true;
}

void SimEngine::Reply(std::span<const std::uint8_t> bytes) {
  // Masked with the key in force now, so a later key change does not affect bytes already queued.
  // Key 0 leaves them plain.
  for (std::uint8_t b : bytes) m_output.push_back(static_cast<std::uint8_t>(b ^ m_key));
}

void SimEngine::ReplyByte(std::uint8_t byte) { m_output.push_back(static_cast<std::uint8_t>(byte ^ m_key)); }

void SimEngine::Log(std::string line) {
  // Lines starting with "- " are remarks and get no number; the others carry the command count, as
  // in "3 identify -> 48 bytes".
  if (line.starts_with("- ")) {
    m_log.push_back(std::move(line));
  } else {
    m_log.push_back(std::to_string(m_commands) + " " + line);
  }
}

// Queued output, the log and the fault counters are left alone, so a reply given just before a
// restart still goes out.
void SimEngine::Restart() {
  m_state = LoaderState::kListening;
  m_key = 0;
  m_awaitingSeed = false;
  m_packet.clear();
  m_sessionErases = 0;
  m_highChecked = false;
}

std::vector<std::uint8_t> SimEngine::TakeOutput() { return std::exchange(m_output, {}); }
std::vector<std::string> SimEngine::TakeLog() { return std::exchange(m_log, {}); }

void SimEngine::OnIdentify() {
  ++m_identifies;
  std::size_t length = m_config.identity.size();
  const bool shortFault = m_config.faults.shortId == m_identifies;
  // The minimum keeps the length within the block, whatever was configured.
  if (shortFault) length = std::min<std::size_t>(m_config.faults.shortIdLength, length);
  Reply(std::span(m_config.identity).first(length));
  // A short block leaves the updater failing its read; it sends no seed then.
  m_awaitingSeed = !shortFault;
  Log("identify -> " + std::to_string(length) + " bytes" + (shortFault ? " (fault)" : ""));
}

void SimEngine::OnSeed() {
  const std::uint8_t seed = m_packet[0];
  if (m_packet[1] != kAck) {
    ReplyByte(kNak);
    Log("seed " + Hex(seed, 2) + " without ACK -> NAK");
    return;
  }
  // The ACK is queued before the key changes, so it leaves under the old key and the new one
  // applies from the next byte on.
  ReplyByte(kAck);
  m_key = DeriveKey(m_config.identity, seed);
  Log("seed " + Hex(seed, 2) + " key " + Hex(m_key, 2) + " -> ACK");
}

Record16 SimEngine::FlashRecord(std::uint32_t address, std::size_t length) const {
  // Bytes past length stay zero, which fills a version record of eight characters up to 16 bytes.
  Record16 record{};
  for (std::size_t i = 0; i < length; ++i) record[i] = m_flash.At(address + static_cast<std::uint32_t>(i));
  return record;
}

void SimEngine::OnBootId() {
  switch (m_config.bootIdSource) {
    case RecordSource::kNoAnswer:
      Log("bootid -> no answer");
      return;
    case RecordSource::kFixed:
      Reply(m_config.bootId);
      break;
    case RecordSource::kFromFlash:
      Reply(FlashRecord(kBootIdAddress, 16));
      break;
  }
  Log("bootid -> 16 bytes");
}

void SimEngine::OnVersion() {
  switch (m_config.versionSource) {
    case RecordSource::kNoAnswer:
      Log("version -> no answer");
      return;
    case RecordSource::kFixed:
      Reply(m_config.version);
      break;
    case RecordSource::kFromFlash:
      Reply(FlashRecord(kVersionAddress, 8));  // eight characters, then zero bytes
      break;
  }
  Log("version -> 16 bytes");
}

void SimEngine::OnAckExchange() {
  ReplyByte(kAck);
  Log("ack -> ACK");
}

void SimEngine::OnErase() {
  // The low address byte is not sent and counts as 0: 52 01 04 means block 0x010400.
  std::uint32_t address = (std::uint32_t{m_packet[1]} << 16) | (std::uint32_t{m_packet[2]} << 8);
  std::string flipped;
  const Faults& faults = m_config.faults;
  if (faults.flipEraseMask != 0 && !m_flipSpent && address == faults.flipEraseAddress) {
    m_flipSpent = true;
    // Only the two address bytes travel; the loader takes what arrived for the block to erase.
    address = (address ^ faults.flipEraseMask) & 0xFFFF00u;
    flipped = " (sent as " + Hex(faults.flipEraseAddress, 6) + ", fault)";
  }
  const FlashResult result = m_flash.EraseBlock(address);
  const bool ok = result == FlashResult::kOk;
  // Refused erases count as well, so after one of them an erase at kLoaderEnd is no longer the
  // session's first and causes no restart.
  ++m_sessionErases;
  m_busyMs = m_config.eraseMs;
  ReplyByte(ok ? kAck : kNak);
  // Erasing the first low block as the session's first erase clears the loader's "firmware present"
  // mark: the radio restarts into its loader and must be woken again before the low area is written.
  const bool restart = ok && address == kLoaderEnd && m_sessionErases == 1;
  Log("erase " + Hex(address, 6) + flipped + " -> " + ReplyName(ok) + FlashReason(result) +
      (restart ? ", restart" : ""));
  // Comes last because the ACK must still be masked with the session key, which Restart clears.
  if (restart) Restart();
}

void SimEngine::OnRecord() {
  ++m_records;
  const std::uint32_t address = Address24(&m_packet[1]);
  const std::size_t count = m_packet[4];
  const std::string head = "record " + Hex(address, 6) + " " + std::to_string(count);
  if (m_config.faults.dropAtRecord == m_records) {
    // No reply is queued, and Receive ignores every byte after this one.
    m_dropLine = true;
    Log(head + " -> line dropped (fault)");
    return;
  }
  if (m_config.faults.nakRecord == m_records) {
    ReplyByte(kNak);
    Log(head + " -> NAK (fault)");
    return;
  }
  const auto data = std::span(m_packet).subspan(5, count);
  unsigned sum = 0;
  for (std::uint8_t b : data) sum += b;
  std::string reason;
  // The count is judged only once the whole packet is in, so a refused record leaves no data bytes
  // behind to be taken for commands.
  bool ok = count >= 1 && count <= 128;
  if (!ok) {
    reason = " (bad count)";
  } else if ((sum & 0xFF) != m_packet[5 + count]) {
    ok = false;
    reason = " (sum " + Hex(m_packet[5 + count], 2) + ", data " + Hex(sum & 0xFF, 2) + ")";
  } else {
    const FlashResult result = m_flash.Program(address, data);
    ok = result == FlashResult::kOk;
    reason = FlashReason(result);
  }
  ReplyByte(ok ? kAck : kNak);
  Log(head + " -> " + ReplyName(ok) + reason);
}

void SimEngine::OnAreaCheck() {
  const std::uint32_t start = Address24(&m_packet[1]);
  const std::uint32_t end = Address24(&m_packet[4]);
  const unsigned sent = (unsigned{m_packet[7]} << 8) | m_packet[8];
  // The end address is the last byte of the area, not the one after it, so it must lie below the
  // flash size.
  const bool inRange = start <= end && end < kFlashSize;
  const std::uint16_t actual = inRange ? m_flash.Sum(start, end) : 0;
  const bool refused = m_config.faults.refuseCheck == ++m_checks;
  const bool ok = inRange && actual == sent && !refused;
  // Records that the check reached the last flash byte, whatever the answer; OnEnd uses it to tell
  // a complete run.
  if (end == kFlashSize - 1) m_highChecked = true;
  ReplyByte(ok ? kAck : kNak);
  Log("check " + Hex(start, 6) + " " + Hex(end, 6) + " " + Hex(sent, 4) +
      (inRange ? " flash " + Hex(actual, 4) : std::string(" (out of range)")) + " -> " + ReplyName(ok) +
      (refused ? " (fault)" : ""));
}

void SimEngine::OnEnd() {
  ++m_ends;
  const bool bad = m_config.faults.badEnd == m_ends;
  ReplyByte(bad ? kNak : kAck);
  // Only an acknowledged end completes a --once run, so an updater told NAK can write again.
  if (!bad && m_highChecked) m_finished = true;
  Log(std::string("end -> ") + (bad ? "NAK (fault)" : "ACK") + ", restart");
  // Also follows a NAK, and must come after the test above because it clears m_highChecked.
  Restart();
}

}  // namespace radio_sim
