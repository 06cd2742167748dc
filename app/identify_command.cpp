// The read-only session of `hlx520-flash identify`: the opening steps of a Write up to the version, then the
// cancel path (0x45 and close). It never erases or writes: only the Write's own read steps run.
#include <array>
#include <initializer_list>

#include "app/main_dialog.h"
#include "link/radio_com.h"
#include "update/version_check.h"
#include "update/write_cause.h"

update::IdentifyOutcome CZR7081_UpdaterDlg::Identify() {
  using Step = int (CZR7081_UpdaterDlg::*)(int*);
  int result = radio_link::ERR_NONE;
  radio_link::CRadioCom& link = BeginLinkCommand();

  bool identified = true;
  for (Step step : {&CZR7081_UpdaterDlg::StepOpenPort, &CZR7081_UpdaterDlg::StepSync,
                    &CZR7081_UpdaterDlg::StepReadModel, &CZR7081_UpdaterDlg::StepCheckBootId}) {
    if (StopBetweenSteps(&result) == 0 || (this->*step)(&result) == 0) {
      identified = false;
      break;
    }
  }
  std::array<std::uint8_t, radio_link::kVersionSize> version;
  version.fill(0xFF);
  if (identified &&
      (StopBetweenSteps(&result) == 0 || radio_link::RadioReadVersion(link, version.data(), &result) == 0)) {
    if (!StopRequested()) NoteCause("version record not read: " + update::ExchangeProblem(link));
    identified = false;
  }
  if (identified) m_radio.version = version[0] == 0xFF ? "No Data" : update::RadioVersionText(version.data());
  ReportRadio();

  update::IdentifyOutcome outcome;
  outcome.result = result;
  outcome.succeeded = identified;
  outcome.cause = FinalCause(result, identified);
  outcome.interrupted = !identified && StopRequested();
  outcome.radio = m_radio;
  outcome.versionHeld = identified && version[0] != 0xFF;
  if (m_radioKnown) {
    outcome.imageAccepts = m_imageValid && update::ModelAccepted(m_radioId, m_imageVersion[0], m_hiddenLevel);
    if (!m_imageValid) {
      outcome.imageRefusal = "the updater holds no valid image";
    } else if (!outcome.imageAccepts) {
      outcome.imageRefusal = update::ModelCause(m_radioId, m_imageVersion, m_hiddenLevel);
    }
  }

  EnterStage(update::Stage::kClosing, "");
  // A radio that answered everything is let go as the operator's Cancel lets it go; a failure closes the
  // port without 0x45, as a failed Write does.
  if (identified || result == radio_link::ERR_CANCELED) radio_link::RadioEnd(link, nullptr);
  radio_link::RadioClosePort(link, nullptr);
  if (!identified && result != radio_link::ERR_CANCELED && (m_synchronised || !outcome.interrupted)) {
    ShowWriteError(result);
  }
  EndLinkCommand();
  return outcome;
}
