// The steps of the Write command that talk to the link: opening, synchronisation, identification, the
// flash commands (erase blocks, area checks), the area transfers, end and closing. The flash steps never
// write a result code: their failures end in the generic text.
#include <array>

#include "app/main_dialog.h"
#include "link/radio_com.h"
#include "update/flash_commands.h"
#include "update/write_texts.h"

namespace {

// Sends the erase commands of a run, highest block first, each acknowledged before the next.
int EraseBlocks(radio_link::CRadioCom& link, update::EraseRun run) {
  for (std::int32_t block = run.top; block >= run.bottom; block -= update::kEraseBlockSize) {
    const auto command = update::EraseBlockCommand(block);
    if (link.Write(command.data(), static_cast<std::uint16_t>(command.size())) == 0) return 0;
    if (link.WaitAck() == 0) return 0;
  }
  return 1;
}

// The area check goes out in four writes of 1, 3, 3 and 2 bytes, as the loader reads it.
int CheckArea(radio_link::CRadioCom& link, std::int32_t first, std::int32_t last, std::uint16_t sum) {
  const auto command = update::AreaCheckCommand(first, last, sum);
  if (link.WriteByte(command[0]) == 0) return 0;
  if (link.Write(&command[1], 3) == 0) return 0;
  if (link.Write(&command[4], 3) == 0) return 0;
  if (link.Write(&command[7], 2) == 0) return 0;
  return link.WaitAck();
}

}  // namespace

int CZR7081_UpdaterDlg::StepOpenPort(int* result) { return radio_link::RadioOpenPort(radio_link::TheLink(), result); }

int CZR7081_UpdaterDlg::StepSync(int* result) { return radio_link::RadioSync(radio_link::TheLink(), result); }

int CZR7081_UpdaterDlg::StepReadModel(int* result) { return radio_link::RadioIdentify(radio_link::TheLink(), m_radioId, result); }

int CZR7081_UpdaterDlg::StepEnd(int* result) { return radio_link::RadioEnd(radio_link::TheLink(), result); }

int CZR7081_UpdaterDlg::StepClosePort(int* result) { return radio_link::RadioClosePort(radio_link::TheLink(), result); }

// The radio restarts after this erase; the ACK is awaited even when the write failed, to keep the line in step.
int CZR7081_UpdaterDlg::StepEraseFirstLowBlock(int*) {
  radio_link::CRadioCom& link = radio_link::TheLink();
  const auto command = update::EraseBlockCommand(update::kFirstLowBlock.top);
  const int written = link.Write(command.data(), static_cast<std::uint16_t>(command.size()));
  const int acknowledged = link.WaitAck();
  return written != 0 && acknowledged != 0 ? 1 : 0;
}

int CZR7081_UpdaterDlg::StepEraseLowArea(int*) { return EraseBlocks(radio_link::TheLink(), update::kLowBlocks); }

int CZR7081_UpdaterDlg::StepEraseMainAreas(int*) { return EraseBlocks(radio_link::TheLink(), update::kMainBlocks); }

int CZR7081_UpdaterDlg::StepCheckLowArea(int*) {
  m_lowAreaMatched = CheckArea(radio_link::TheLink(), firmware::kLowStart, firmware::kLowEnd, m_lowSum);
  return m_lowAreaMatched;
}

// A radio whose low area differs from the image's may still take the main update: the answer only decides
// whether the low area is checked again after the erases.
int CZR7081_UpdaterDlg::StepCheckLowBeforeErase(int* result) {
  StepCheckLowArea(result);
  return 1;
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
  return CheckArea(radio_link::TheLink(), firmware::kMidStart, firmware::kMidEnd, m_midSum);
}

int CZR7081_UpdaterDlg::StepCheckHighArea(int*) {
  return CheckArea(radio_link::TheLink(), firmware::kHighStart, firmware::kHighEnd, m_highSum);
}

int CZR7081_UpdaterDlg::StepSendLowArea(int*) { return SendArea(m_lowArea); }

int CZR7081_UpdaterDlg::StepSendMidArea(int*) { return SendArea(m_midArea); }

int CZR7081_UpdaterDlg::StepSendHighArea(int*) { return SendArea(m_highArea); }
