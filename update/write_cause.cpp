/*
 * Words the cause of a failed exchange from the link's notes of its last read and write, and turns
 * raw radio bytes into readable text. The write is judged before the read, because after a failed
 * write the read note may belong to an earlier exchange. The notes cover only the latest
 * operations, so a cause must be built before the link is used again.
 */
#include "update/write_cause.h"

#include <algorithm>
#include <cstdio>

#include "update/version_check.h"

namespace update {
namespace {

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
  return text;
}

bool Printable(std::uint8_t b) { return b >= 0x20 && b < 0x7F; }

std::string Within(int timeoutMs) { return " within " + std::to_string(timeoutMs) + " ms"; }

// Keeps the order of the hunt and returns an empty string when no step had this answer, which
// HuntCause uses as its test.
std::string SpeedList(const std::vector<radio_link::HuntStep>& hunt, radio_link::HuntAnswer answer) {
  std::string list;
  for (const radio_link::HuntStep& step : hunt) {
    if (step.answer == answer) list += (list.empty() ? "" : ", ") + step.speed;
  }
  return list;
}

}  // namespace

std::string ReadProblem(const radio_link::CCom::ReadNote& read) {
  using platform::SerialError;
  if (read.error == SerialError::kHungUp) return "line hung up";
  // A complete read reaches this point when its content was wrong, so the byte itself is the
  // cause. The wanted > 0 test keeps a read of nothing from being reported as an answer.
  if (read.got == read.wanted && read.wanted > 0) {
    const std::string byte = Hex2(read.firstByte);
    return "answered " + byte + (read.firstByte == 0x15 ? " (NAK)" : "");
  }
  // Timeouts and error-free short reads go on to the byte counts below, which say more than the
  // error's name.
  if (read.error != SerialError::kNone && read.error != SerialError::kTimeout) return platform::Describe(read.error);
  if (read.got == 0) return "no answer" + Within(read.timeoutMs);
  return std::to_string(read.got) + " of " + std::to_string(read.wanted) + " bytes" + Within(read.timeoutMs);
}

std::string WriteProblem(platform::SerialError error) {
  switch (error) {
    case platform::SerialError::kTimeout:
      return "write stalled";
    case platform::SerialError::kNone:
      // Reached when a send failed without a recorded error, as when ExchangeProblem finds m_bOpen
      // at 0.
      return "the port is not open";
    default:
      return platform::Describe(error);
  }
}

std::string ExchangeProblem(const radio_link::CCom& link) {
  if (link.LastWriteError() != platform::SerialError::kNone || link.m_bOpen == 0) {
    return "not sent: " + WriteProblem(link.LastWriteError());
  }
  return ReadProblem(link.LastRead());
}

std::string HuntCause(const std::vector<radio_link::HuntStep>& hunt, const radio_link::CCom& link) {
  using radio_link::HuntAnswer;
  if (hunt.empty()) return "no speed was tried";
  // Only the last step is examined, since LastWriteError describes the latest write and could not
  // explain an earlier step.
  if (hunt.back().answer == HuntAnswer::kNotSent) {
    return "the wake-up could not be sent at " + hunt.back().speed + " baud: " + WriteProblem(link.LastWriteError());
  }
  if (link.LastRead().error == platform::SerialError::kHungUp) return "line hung up while connecting";
  const std::string noAck = SpeedList(hunt, HuntAnswer::kNoAck);
  const std::string noSyn = SpeedList(hunt, HuntAnswer::kNoSyn);
  std::string cause;
  if (!noAck.empty()) cause = "SYN at " + noAck + " but no ACK after the switch to 19200";
  // With 9600 as kNoAck and 4800 as kNoSyn, the text is "SYN at 9600 but no ACK after the switch
  // to 19200; no SYN at 4800". Without any kNoAck step, this line replaces it.
  if (noAck.empty()) return "no SYN at any speed (tried " + noSyn + " baud)";
  if (!noSyn.empty()) cause += "; no SYN at " + noSyn;
  return cause;
}

std::string IdentifyCause(const radio_link::CCom& link) {
  const radio_link::CCom::ReadNote& read = link.LastRead();
  // The size of the last read tells which step failed: kIdentifySize means the identification
  // block, 1 means the acknowledgement tested below.
  if (link.LastWriteError() == platform::SerialError::kNone && read.wanted == radio_link::kIdentifySize &&
      read.got < read.wanted) {
    const std::string counted = std::to_string(read.got) + "/" + std::to_string(read.wanted) + " bytes received";
    return "short identification: " + counted + (read.error == platform::SerialError::kHungUp ? ", line hung up" : "");
  }
  if (read.wanted == 1 && link.LastWriteError() == platform::SerialError::kNone) {
    return "the radio did not acknowledge the link seed: " + ReadProblem(read);
  }
  return "identification request " + ExchangeProblem(link);
}

std::string ModelText(const std::uint8_t* identity16) {
  std::string text;
  // Unprintable bytes become dots so that the trimming below drops them along with trailing
  // spaces: eight 0xFF bytes leave nothing and give "(blank)", while a dot between printable
  // characters stays.
  for (int i = 0; i < 8; ++i) text += Printable(identity16[i]) ? static_cast<char>(identity16[i]) : '.';
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  if (text.empty()) text = "(blank)";
  const bool tailBlank = std::all_of(identity16 + 8, identity16 + 16, [](std::uint8_t b) { return b == 0xFF; });
  return tailBlank ? text : text + " (bytes 8-15 not blank)";
}

std::string SerialText(const std::uint8_t* identity48) {
  const std::uint8_t* serial = identity48 + 32;
  if (std::all_of(serial, serial + 12, Printable)) return std::string(serial, serial + 12);
  std::string hex;
  // One unprintable byte puts the whole serial in hex: substr(2) drops each "0x", so 12 bytes
  // always give 24 digits.
  for (int i = 32; i < 44; ++i) hex += Hex2(identity48[i]).substr(2);
  return hex;
}

std::string BootIdText(const std::uint8_t* answer16) {
  // Tested first, because the loop below would turn a blank answer into sixteen dots. An answer
  // that starts with zero gives an empty text.
  if (std::all_of(answer16, answer16 + 16, [](std::uint8_t b) { return b == 0xFF; })) return "(blank)";
  std::string text;
  for (int i = 0; i < 16 && answer16[i] != 0x00; ++i)
    text += Printable(answer16[i]) ? static_cast<char>(answer16[i]) : '.';
  return text;
}

std::string ModelCause(const std::uint8_t* identity16, const char* imageVersion8, int hiddenLevel) {
  // The first character of the image version serves as the family letter.
  return "model " + ModelText(identity16) + " read from the radio; this image (version " +
         ImageVersionText(imageVersion8) + ") accepts " + AcceptedModels(imageVersion8[0], hiddenLevel);
}

// Only kConnecting allows for an empty detail; the erase, write and check stages need the area's
// name to complete their phrase.
std::string StagePlace(Stage stage, const std::string& detail) {
  switch (stage) {
    case Stage::kConnecting:
      return detail.empty() ? "while connecting" : "while connecting at " + detail + " baud";
    case Stage::kIdentified:
    case Stage::kConfirming:
      return "before anything was erased";
    case Stage::kErasing:
      return "during the erase of the " + detail;
    case Stage::kWritingLow:
    case Stage::kWritingMid:
    case Stage::kWritingHigh:
      return "during the " + detail;
    case Stage::kChecking:
      return "at the check of the " + detail;
    case Stage::kRestarting:
      return "while the radio restarted";
    case Stage::kEnding:
      return "at the end command";
    case Stage::kClosing:
      return "while closing the port";
  }
  return "";
}

std::string Address(std::int32_t address) {
  char text[16];
  // The mask keeps six digits even for a negative address: -1 gives 0xFFFFFF.
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(address) & 0xFFFFFFu);
  return text;
}

}  // namespace update
