// The three checks before anything is erased: the model, the boot identity (which chooses the update
// path) and the operator's confirmation of the version change.
#include <array>

#include "app/main_dialog.h"
#include "link/radio_com.h"
#include "update/flash_commands.h"
#include "update/version_check.h"
#include "update/write_cause.h"
#include "update/write_texts.h"

int CZR7081_UpdaterDlg::StepCheckModel(int* result) {
  if (update::ModelAccepted(m_radioId, m_imageVersion[0], m_hiddenLevel)) return 1;
  if (result != nullptr) *result = radio_link::ERR_MODEL;
  NoteCause(update::ModelCause(m_radioId, m_imageVersion, m_hiddenLevel));
  return 0;
}

// A radio that ignores the query, or answers short, is written with the full update; only a complete
// answer whose acknowledgement exchange fails ends the command.
int CZR7081_UpdaterDlg::StepCheckBootId(int* result) {
  radio_link::CRadioCom& link = radio_link::TheLink();
  std::array<std::uint8_t, 16> answer;
  answer.fill(0xFF);
  const bool complete = link.WriteByte(update::kCmdBootId) != 0 &&
                        link.Read(answer.data(), static_cast<std::uint16_t>(answer.size())) != 0;
  if (complete) m_radio.bootId = update::BootIdText(answer.data());
  if (complete && radio_link::RadioAckExchange(link, result) == 0) {
    NoteCause("boot identity read, but its acknowledgement exchange failed: " + update::ExchangeProblem(link));
    return 0;
  }
  m_bootIdSame = complete && update::BootIdEqual(answer.data(), m_imageBootId) ? 1 : 0;
  return 1;
}

int CZR7081_UpdaterDlg::StepConfirmVersion(int* result) {
  std::array<std::uint8_t, radio_link::kVersionSize> version;
  version.fill(0xFF);
  radio_link::CRadioCom& link = radio_link::TheLink();
  if (radio_link::RadioReadVersion(link, version.data(), result) == 0) {
    const bool recordShort = link.LastRead().wanted == radio_link::kVersionSize;
    NoteCause(std::string(recordShort ? "version record not read: "
                                      : "version record read, but its acknowledgement exchange failed: ") +
              update::ExchangeProblem(link));
    return 0;
  }
  m_radio.version = version[0] == 0xFF ? "No Data" : update::RadioVersionText(version.data());
  ReportRadio();
  EnterStage(update::Stage::kIdentified, m_radio.model);
  EnterStage(update::Stage::kConfirming, "");
  const std::string question = update::VersionQuestion(version.data(), m_imageVersion);
  // Esc and the close button answer Cancel too: anything but OK stops the command.
  if (MessageBox(question, update::kConfirmCaption, ui::MB_OKCANCEL | ui::MB_ICONWARNING) == ui::IDOK) return 1;
  MessageBox(update::kCanceledText, update::kConfirmCaption, ui::MB_OK | ui::MB_ICONWARNING);
  if (result != nullptr) *result = radio_link::ERR_CANCELED;
  return 0;
}
