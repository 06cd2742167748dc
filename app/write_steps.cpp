// The steps of the Write command that talk to the link: opening, synchronisation, identification, the
// flash commands (erase blocks, area checks), the area transfers, end and closing. The flash steps never
// write a result code: their failures end in the generic text. Every step that fails words its cause for
// the front ends; the window shows none of it.
#include <array>
#include <cstdio>
#include <string>

#include "app/main_dialog.h"
#include "link/radio_com.h"
#include "update/flash_commands.h"
#include "update/write_texts.h"
#include "update/write_cause.h"

namespace {

std::string SumText(std::uint16_t sum) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(sum));
  return text;
}

}  // namespace

// Sends the erase commands of a run, highest block first, each acknowledged before the next; a stop request
// ends the run after the block in flight has been answered.
int CZR7081_UpdaterDlg::EraseBlocks(update::EraseRun run, const char* name) {
  radio_link::CRadioCom& link = radio_link::TheLink();
  EnterStage(update::Stage::kErasing, name);
  m_eraseBegun = true;
  for (std::int32_t block = run.top; block >= run.bottom; block -= update::kEraseBlockSize) {
    const auto command = update::EraseBlockCommand(block);
    if (link.Write(command.data(), static_cast<std::uint16_t>(command.size())) == 0 || link.WaitAck() == 0) {
      NoteCause("erase of block " + update::Address(block) + " not acknowledged: " + update::ExchangeProblem(link));
      return 0;
    }
    if (StopRequested()) {
      m_stopPlace += ", after block " + update::Address(block);
      return 0;
    }
  }
  return 1;
}

// The area check goes out in four writes of 1, 3, 3 and 2 bytes, as the loader reads it.
int CZR7081_UpdaterDlg::CheckArea(std::int32_t first, std::int32_t last, std::uint16_t sum, const char* name) {
  radio_link::CRadioCom& link = radio_link::TheLink();
  EnterStage(update::Stage::kChecking, name);
  const auto command = update::AreaCheckCommand(first, last, sum);
  const bool acknowledged = link.WriteByte(command[0]) != 0 && link.Write(&command[1], 3) != 0 &&
                            link.Write(&command[4], 3) != 0 && link.Write(&command[7], 2) != 0 && link.WaitAck() != 0;
  if (acknowledged) return 1;
  NoteCause(std::string("area check of the ") + name + " refused (sent " + update::Address(first) + "-" +
            update::Address(last) + ", sum " + SumText(sum) + "): " + update::ExchangeProblem(link));
  return 0;
}

int CZR7081_UpdaterDlg::StepOpenPort(int* result) {
  radio_link::CRadioCom& link = radio_link::TheLink();
  if (radio_link::RadioOpenPort(link, result) != 0) return 1;
  NoteCause("cannot open " + (link.LastPath().empty() ? std::string("the port") : link.LastPath()) + ": " +
            platform::Describe(link.LastOpenError()));
  return 0;
}

int CZR7081_UpdaterDlg::StepSync(int* result) {
  radio_link::CRadioCom& link = radio_link::TheLink();
  if (radio_link::RadioSync(link, result) == 0) {
    NoteCause(update::HuntCause(link.LastHunt(), link));
    return 0;
  }
  m_synchronised = true;
  m_radio.baud = link.SynchronisedSpeed();
  return 1;
}

int CZR7081_UpdaterDlg::StepReadModel(int* result) {
  radio_link::CRadioCom& link = radio_link::TheLink();
  if (radio_link::RadioIdentify(link, m_radioId, result) == 0) {
    NoteCause(update::IdentifyCause(link));
    return 0;
  }
  m_radio.model = update::ModelText(m_radioId);
  m_radio.serial = update::SerialText(m_radioId);
  m_radioKnown = true;
  return 1;
}

int CZR7081_UpdaterDlg::StepEnd(int* result) {
  radio_link::CRadioCom& link = radio_link::TheLink();
  EnterStage(update::Stage::kEnding, "");
  if (radio_link::RadioEnd(link, result) != 0) return 1;
  NoteCause("end command (0x45) not acknowledged: " + update::ExchangeProblem(link));
  return 0;
}

int CZR7081_UpdaterDlg::StepClosePort(int* result) {
  radio_link::CRadioCom& link = radio_link::TheLink();
  if (radio_link::RadioClosePort(link, result) != 0) return 1;
  const platform::SerialError error = platform::SerialErrorOfErrno(link.Device().LastErrno());
  NoteCause(std::string("the port could not be closed: ") + platform::Describe(error));
  return 0;
}

// The radio restarts after this erase; the ACK is awaited even when the write failed, to keep the line in step.
int CZR7081_UpdaterDlg::StepEraseFirstLowBlock(int*) {
  radio_link::CRadioCom& link = radio_link::TheLink();
  EnterStage(update::Stage::kErasing, "first low block");
  m_eraseBegun = true;
  const auto command = update::EraseBlockCommand(update::kFirstLowBlock.top);
  const int written = link.Write(command.data(), static_cast<std::uint16_t>(command.size()));
  const int acknowledged = link.WaitAck();
  if (written != 0 && acknowledged != 0) return 1;
  NoteCause("erase of block " + update::Address(update::kFirstLowBlock.top) +
            " not acknowledged: " + update::ExchangeProblem(link));
  return 0;
}

int CZR7081_UpdaterDlg::StepEraseLowArea(int*) { return EraseBlocks(update::kLowBlocks, "low area"); }

int CZR7081_UpdaterDlg::StepEraseMainAreas(int*) { return EraseBlocks(update::kMainBlocks, "middle and high areas"); }

int CZR7081_UpdaterDlg::StepCheckLowArea(int*) {
  m_lowAreaMatched = CheckArea(firmware::kLowStart, firmware::kLowEnd, m_lowSum, "low area");
  return m_lowAreaMatched;
}

// Whether the radio's low area is the image's before anything is erased: a refusal turns the main update into
// the full one (RunMainUpdate). No answer at all says nothing about the low area; the main update goes on, and
// its first erase finds out whether the radio is still there.
int CZR7081_UpdaterDlg::StepCheckLowBeforeErase(int* result) {
  if (StepCheckLowArea(result) != 0) return 1;
  return radio_link::TheLink().LastRead().got == 0 ? 1 : 0;
}

// A low area that matched before the erases and no longer does was hit by one of them: the Write fails, and
// the next one rewrites the low area whatever the boot identities say.
int CZR7081_UpdaterDlg::StepCheckLowAfterErase(int* result) {
  if (m_lowAreaMatched == 0) return 1;
  if (StepCheckLowArea(result) != 0) return 1;
  m_fullUpdateNext = 1;
  m_writeCause = update::kLowAreaChangedCause;
  return 0;
}

int CZR7081_UpdaterDlg::StepCheckMidArea(int*) {
  return CheckArea(firmware::kMidStart, firmware::kMidEnd, m_midSum, "middle area");
}

int CZR7081_UpdaterDlg::StepCheckHighArea(int*) {
  return CheckArea(firmware::kHighStart, firmware::kHighEnd, m_highSum, "high area");
}

int CZR7081_UpdaterDlg::StepSendLowArea(int*) { return SendArea(m_lowArea, update::Stage::kWritingLow, "low area"); }

int CZR7081_UpdaterDlg::StepSendMidArea(int*) { return SendArea(m_midArea, update::Stage::kWritingMid, "middle area"); }

int CZR7081_UpdaterDlg::StepSendHighArea(int*) {
  return SendArea(m_highArea, update::Stage::kWritingHigh, "high area");
}
