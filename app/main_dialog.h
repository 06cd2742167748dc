// The updater's main dialog (template 102): start-up checks, port search, the Write command, exit.
// Start-up and window handling, the Write command and its steps; what the steps send and check is update/'s.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "app/link_settings.h"
#include "app/settings_dialog.h"
#include "firmware/file_extractor.h"
#include "firmware/firmware_record.h"
#include "ui/ui.h"
#include "update/flash_commands.h"
#include "update/identify_outcome.h"
#include "update/transfer.h"
#include "update/write_observer.h"
#include "update/write_outcome.h"

namespace radio_link {
class CRadioCom;
}

class CZR7081_UpdaterDlg : public ui::CDialog, public update::TransferOwner {
 public:
  explicit CZR7081_UpdaterDlg(ui::CWnd* parent = nullptr);

  // Image sums (16-bit) of the three areas.
  std::uint16_t m_midSum = 0;
  std::uint16_t m_highSum = 0;
  std::uint16_t m_lowSum = 0;
  int m_transferDone = 0;
  ui::CComboBox m_comboPort;
  ui::CProgressCtrl m_progress;
  LinkSettings m_settings;
  ui::HICON m_hIcon = nullptr;
  int m_firstPort = 0;
  firmware::RecordList m_midArea;
  firmware::RecordList m_highArea;
  firmware::RecordList m_lowArea;
  SpecialSettings m_specialSettings;
  char m_imageVersion[8] = {};
  std::uint8_t m_imageBootId[16] = {};
  int m_bootIdSame = 0;
  int m_hiddenLevel = 0;
  int m_progressPos = 0;
  std::uint8_t m_radioId[48] = {};
  bool m_designerMode = false;
  // The radio acknowledged the low area's check during this Write.
  int m_lowAreaMatched = 0;
  // The next Write takes the full update path whatever the boot identities say: set by a Write whose
  // erases left the low area unlike the image's, and by the command line's --full; cleared by a success.
  int m_fullUpdateNext = 0;
  // The radio the last Write found, as far as it got; the service log keeps it.
  const update::RadioInfo& RadioFound() const { return m_radio; }
  // An earlier Write of this dialog began erasing and did not complete; cleared by a success.
  bool m_erasedEarlier = false;

  // Start-up and window handling.
  bool OnInitDialog() override;
  void OnCancel() override;
  void DoDataExchange(ui::CDataExchange* dx) override;
  void CheckDesignerSwitch();
  void ProbePorts();
  void OnPortSelChange();
  bool LoadAndCheckImage(firmware::CFileExtractor& extractor, const std::string& path, bool useOwnFile);
  void OnPaint();
  ui::HICON OnQueryDragIcon();
  void OnClose();
  ui::LRESULT OnTransferDone(ui::WPARAM, ui::LPARAM);
  void OnRButtonUp(ui::UINT flags, ui::CPoint point);
  void OnSpecialSettings();
  // Takes confirmed settings over and loads and checks the image again; returns whether it is valid.
  bool TakeSettings(const LinkSettings& settings);

  // Whether the image in memory passed its checks ("&Write" is offered only then).
  bool ImageValid() const { return m_imageValid; }
  // Why the designer's file of the last load could not be read; empty when it was read.
  const std::string& ImageProblem() const { return m_imageProblem; }

  // For front ends that are given their port: start-up then opens no port at all, where the window's own
  // search would open every serial device from 1 to 20 (raising DTR on each). Set before DoModal.
  void SkipPortSearch() { m_skipPortSearch = true; }

  // The transfer worker moves this dialog's bar.
  ui::CProgressCtrl& TransferBar() override { return m_progress; }

  // The Write command. Write runs one whole Write, closing box included, and says how it ended;
  // OnWrite is the button's handler around it.
  update::WriteOutcome Write();
  void OnWrite();
  // Front ends that show a Write as it runs hand it an observer; null for none.
  void SetObserver(update::WriteObserver* observer) { m_observer = observer; }
  update::WriteObserver* Observer() const { return m_observer; }
  // Asks a running (or the next) Write to stop at the next packet boundary; safe from any thread and from a
  // signal handler. Before the synchronisation the port is simply closed; from there to the first erase the
  // Write takes the operator's Cancel path; once an erase has begun the step under way fails, as a failed
  // step does, and the radio stays in its boot loader. The request stands until ResetStop.
  void RequestStop() { m_stopRequested.store(true, std::memory_order_relaxed); }
  void ResetStop() { m_stopRequested.store(false, std::memory_order_relaxed); }
  bool StopRequested() const { return m_stopRequested.load(std::memory_order_relaxed); }
  // The read-only session of `hlx520-flash identify`: synchronises, reads the
  // identification, boot identity and version, then ends the loader's work (0x45) and closes the port.
  update::IdentifyOutcome Identify();
  // Between two steps: 1 to go on, 0 when a stop request ends the Write here.
  int StopBetweenSteps(int* result);
  void LockControls();
  void UnlockControls();
  int ShowWriteError(int result);
  int RunFullUpdate(int* result);
  int RunMainUpdate(int* result);

  int StepOpenPort(int* result);
  int StepSync(int* result);
  int StepReadModel(int* result);
  int StepCheckModel(int* result);
  int StepCheckBootId(int* result);
  int StepConfirmVersion(int* result);
  int StepEraseFirstLowBlock(int* result);
  int StepEraseLowArea(int* result);
  int StepSendLowArea(int* result);
  int StepCheckLowArea(int* result);
  int StepCheckLowBeforeErase(int* result);
  int StepCheckLowAfterErase(int* result);
  int StepEnd(int* result);
  int StepEraseMainAreas(int* result);
  int StepSendMidArea(int* result);
  int StepSendHighArea(int* result);
  int StepCheckMidArea(int* result);
  int StepCheckHighArea(int* result);
  int StepClosePort(int* result);

 protected:
  const ui::MessageMap* GetMessageMap() const override;

 private:
  // Runs one area's transfer on a worker thread and waits for it, pumping messages.
  int SendArea(const firmware::RecordList& area, update::Stage stage, const char* name);
  // The erase commands of a run of blocks and the area check of one area, for the steps that send them.
  int EraseBlocks(update::EraseRun run, const char* name);
  int CheckArea(std::int32_t first, std::int32_t last, std::uint16_t sum, const char* name);

  // Around a command on the link (a Write, an identify): the controls locked, the link settings taken over
  // and what the command reports reset; then the link let go and the controls enabled again.
  radio_link::CRadioCom& BeginLinkCommand();
  void EndLinkCommand();
  // What a command tells its front end on the way: the stage reached (also the
  // place a stop line names), the radio found, and the cause of a failure.
  void EnterStage(update::Stage stage, const std::string& detail);
  void ReportRadio();
  void NoteCause(std::string cause) { m_writeCause = std::move(cause); }
  std::string FinalCause(int result, bool succeeded) const;
  std::string StopLine() const;

  bool m_imageValid = false;
  std::string m_imageProblem;
  bool m_skipPortSearch = false;
  update::WriteObserver* m_observer = nullptr;
  // Why this Write failed, in one line, when a step knows more than its result code says.
  std::string m_writeCause;
  std::atomic<bool> m_stopRequested{false};
  std::string m_stopPlace;        // where a stop would leave the Write, for the stop line
  bool m_synchronised = false;    // the radio answered a speed hunt during this Write
  bool m_eraseBegun = false;      // an erase command was sent during this Write
  update::RadioInfo m_radio;      // what the Write found out about the radio so far
  bool m_radioKnown = false;      // m_radio holds an identification
  bool m_radioReported = false;
  std::uint64_t m_jobBytes = 0;   // data bytes of every transfer of this Write's update path
  std::uint64_t m_doneBytes = 0;  // of those, acknowledged so far
};

// The application object: runs the main dialog modally and ends when it closes.
class CZR7081_UpdaterApp : public ui::CWinApp {
 public:
  bool InitInstance() override;
};
