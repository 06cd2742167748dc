// What a Write tells its front end on the way: the stages it reaches, the radio it found, and the cause of
// its failure or the place where a stop request ended it. None of it changes what the Write does.
#include "app/main_dialog.h"
#include "common/pump_one_message.h"
#include "link/radio_com.h"
#include "update/write_cause.h"
#include "update/write_texts.h"
#include "ui/backend.h"

radio_link::CRadioCom& CZR7081_UpdaterDlg::BeginLinkCommand() {
  LockControls();
  // The copy is taken at every command, so a change in Special Settings takes effect at the next one.
  radio_link::CRadioCom& link = radio_link::TheLink();
  link.m_bPlain = static_cast<std::uint8_t>(m_settings.plainLink);
  link.m_nStopBits = m_settings.stopBits;
  m_writeCause.clear();
  m_stopPlace = update::StagePlace(update::Stage::kConnecting, "");
  m_synchronised = false;
  m_eraseBegun = false;
  m_radio = update::RadioInfo{};
  m_radioKnown = false;
  m_radioReported = false;
  m_jobBytes = 0;
  m_doneBytes = 0;
  // The speeds of every hunt in this Write, the restarts' included, reach the front end as they are tried.
  link.SetStopFlag(&m_stopRequested);
  link.SetHuntListener([this](const std::string& speed) { EnterStage(update::Stage::kConnecting, speed); });
  link.SetMessagePump(&common::PumpOneMessage);
  // The Write's waits take no input, but the window repaints during them to show the locked controls.
  link.SetWaitHook(&ui::RepaintWindows);
  return link;
}

void CZR7081_UpdaterDlg::EndLinkCommand() {
  radio_link::CRadioCom& link = radio_link::TheLink();
  link.SetStopFlag(nullptr);
  link.SetHuntListener(nullptr);
  link.SetMessagePump(nullptr);
  link.SetWaitHook(nullptr);
  UnlockControls();
}

void CZR7081_UpdaterDlg::EnterStage(update::Stage stage, const std::string& detail) {
  m_stopPlace = update::StagePlace(stage, detail);
  if (m_observer != nullptr) m_observer->OnStage(stage, detail);
}

void CZR7081_UpdaterDlg::ReportRadio() {
  if (!m_radioKnown || m_radioReported) return;
  m_radioReported = true;
  if (m_observer != nullptr) m_observer->OnRadio(m_radio);
}

int CZR7081_UpdaterDlg::StopBetweenSteps(int* result) {
  if (!StopRequested()) return 1;
  // Between the synchronisation and the first erase a stop is the operator's Cancel: the loader is told to
  // end and the radio keeps its firmware. Before it there is nothing to end; after it the step fails.
  if (m_synchronised && !m_eraseBegun) {
    MessageBox(update::kCanceledText, update::kConfirmCaption, ui::MB_OK | ui::MB_ICONWARNING);
    if (result != nullptr) *result = radio_link::ERR_CANCELED;
  }
  return 0;
}

std::string CZR7081_UpdaterDlg::StopLine() const {
  std::string line = "interrupted " + m_stopPlace;
  if (m_eraseBegun) return line + "; the radio is waiting in its boot loader - run the same write again";
  // A radio that an earlier Write left half erased keeps only what is left: saying it keeps its firmware
  // would send it back into service broken.
  if (m_synchronised && m_erasedEarlier) {
    return line + "; the radio was told to end (0x45); an earlier write erased part of its firmware - run the "
                  "same write again";
  }
  if (m_synchronised) return line + "; the radio was told to end (0x45) and keeps its firmware";
  return line + "; nothing was written to the radio";
}

std::string CZR7081_UpdaterDlg::FinalCause(int result, bool succeeded) const {
  if (succeeded) return {};
  if (StopRequested()) return StopLine();
  if (result == radio_link::ERR_CANCELED) return {};
  if (!m_writeCause.empty()) return m_writeCause;
  // The few failures no step words itself: a synchronisation outside the step lists, a closing that failed.
  radio_link::CRadioCom& link = radio_link::TheLink();
  if (result == radio_link::ERR_SYNC) return update::HuntCause(link.LastHunt(), link);
  return "the Write failed " + m_stopPlace;
}
