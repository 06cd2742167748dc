// The Write command: the fixed step lists, the choice between the full and the main update, and the one
// closing message. Success is decided by the return value of the last step that ran; the result code
// only chooses the closing text and recognises the operator's cancel.
#include <span>
#include <string>

#include "app/main_dialog.h"
#include "link/radio_com.h"
#include "update/write_texts.h"

namespace {

using Step = int (CZR7081_UpdaterDlg::*)(int*);

constexpr Step kMainList[] = {
    &CZR7081_UpdaterDlg::StepOpenPort,    &CZR7081_UpdaterDlg::StepSync,
    &CZR7081_UpdaterDlg::StepReadModel,   &CZR7081_UpdaterDlg::StepCheckModel,
    &CZR7081_UpdaterDlg::StepCheckBootId, &CZR7081_UpdaterDlg::StepConfirmVersion,
};

// The low area, written after the radio has restarted from the erase of its first low block.
constexpr Step kLowAreaList[] = {
    &CZR7081_UpdaterDlg::StepSync,        &CZR7081_UpdaterDlg::StepReadModel,
    &CZR7081_UpdaterDlg::StepEraseLowArea, &CZR7081_UpdaterDlg::StepSendLowArea,
    &CZR7081_UpdaterDlg::StepCheckLowArea, &CZR7081_UpdaterDlg::StepEnd,
};

// The erase, transfer and checks of the middle and high areas. A bit error in an erase command's address
// can move an erase into the low area, which the checks of the middle and high areas cannot see; so the low
// area, checked before anything was erased, is checked once more after the high area's check.
constexpr Step kMainSession[] = {
    &CZR7081_UpdaterDlg::StepEraseMainAreas,     &CZR7081_UpdaterDlg::StepSendMidArea,
    &CZR7081_UpdaterDlg::StepSendHighArea,       &CZR7081_UpdaterDlg::StepCheckMidArea,
    &CZR7081_UpdaterDlg::StepCheckHighArea,      &CZR7081_UpdaterDlg::StepCheckLowAfterErase,
    &CZR7081_UpdaterDlg::StepEnd,                &CZR7081_UpdaterDlg::StepClosePort,
};

// Pause that lets the radio restart between the phases of a full update.
constexpr std::uint32_t kRestartPauseMs = 1500;

// Runs the steps in order and stops at the first that fails, or before the next when a stop is requested.
int RunSteps(CZR7081_UpdaterDlg& dialog, std::span<const Step> steps, int* result) {
  for (Step step : steps) {
    if (dialog.StopBetweenSteps(result) == 0) return 0;
    if ((dialog.*step)(result) == 0) return 0;
  }
  return 1;
}

int RecordCount(const firmware::RecordList& list) { return static_cast<int>(list.size()); }

// The middle and high areas' erase, transfer and checks, with the progress bar over their records.
int RunMainSession(CZR7081_UpdaterDlg& dialog, std::span<const Step> steps, int* result) {
  dialog.m_progressPos = 0;
  dialog.m_progress.SetRange32(0, RecordCount(dialog.m_midArea) + RecordCount(dialog.m_highArea));
  return RunSteps(dialog, steps, result);
}

}  // namespace

void CZR7081_UpdaterDlg::OnWrite() { Write(); }

update::WriteOutcome CZR7081_UpdaterDlg::Write() {
  m_progressPos = 0;
  m_lowAreaMatched = 0;
  m_writeCause.clear();
  int result = radio_link::ERR_NONE;
  radio_link::CRadioCom& link = BeginLinkCommand();

  int succeeded = RunSteps(*this, kMainList, &result);
  if (succeeded != 0) succeeded = StopBetweenSteps(&result);
  if (succeeded != 0) {
    succeeded = m_bootIdSame != 0 && m_fullUpdateNext == 0 ? RunMainUpdate(&result) : RunFullUpdate(&result);
  }
  if (succeeded != 0) m_fullUpdateNext = 0;

  ReportRadio();  // a radio refused before the question is still shown
  update::WriteOutcome outcome{result, succeeded != 0, FinalCause(result, succeeded != 0)};
  outcome.interrupted = succeeded == 0 && StopRequested();
  outcome.erased = m_eraseBegun;
  m_erasedEarlier = succeeded == 0 && (m_erasedEarlier || m_eraseBegun);
  EnterStage(update::Stage::kClosing, "");
  if (result == radio_link::ERR_CANCELED) {
    radio_link::RadioEnd(link, &result);
    radio_link::RadioClosePort(link, nullptr);
  } else {
    radio_link::RadioClosePort(link, nullptr);
    if (succeeded != 0) {
      MessageBox(update::kCompletedText, update::kCompletedCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
    } else if (!outcome.interrupted) {
      // A stop is the operator's, not a fault of the line: the stop line says where it ended and what now,
      // and no box sends the operator to check the cable.
      ShowWriteError(result);
    }
  }

  // The bar clamps -1 to the bottom of its range, so it shows empty.
  m_progress.SetPos(-1);
  EndLinkCommand();
  return outcome;
}

int CZR7081_UpdaterDlg::ShowWriteError(int result) {
  MessageBox(update::WriteErrorText(result), update::kErrorCaption, ui::MB_OK | ui::MB_ICONERROR);
  return 0;
}

int CZR7081_UpdaterDlg::RunFullUpdate(int* result) {
  m_progressPos = 0;
  m_progress.SetRange32(0, RecordCount(m_lowArea) + RecordCount(m_midArea) + RecordCount(m_highArea));
  if (StepEraseFirstLowBlock(result) == 0) return 0;

  radio_link::CRadioCom& link = radio_link::TheLink();
  EnterStage(update::Stage::kRestarting, "");
  link.Pause(kRestartPauseMs);
  if (RunSteps(*this, kLowAreaList, result) == 0) return 0;

  EnterStage(update::Stage::kRestarting, "");
  link.Pause(kRestartPauseMs);
  if (radio_link::RadioSync(link, result) == 0) return 0;
  if (StepReadModel(result) == 0) return 0;
  return RunMainSession(*this, kMainSession, result);
}

// Equal boot identities choose the main update, but one bit error in the radio's answer, or a low area left
// damaged by an earlier Write, can make unequal ones look equal. The low area's check before the erases tells
// them apart: when the radio refuses it, nothing has been erased yet, and the full update rewrites the low area.
int CZR7081_UpdaterDlg::RunMainUpdate(int* result) {
  if (StopBetweenSteps(result) == 0) return 0;
  if (StepCheckLowBeforeErase(result) == 0) {
    m_writeCause.clear();  // the refusal is the reason for the full update, not a failure of the Write
    return RunFullUpdate(result);
  }
  return RunMainSession(*this, kMainSession, result);
}
