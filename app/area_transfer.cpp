// The step side of an area's transfer: the worker gets its own copy of the area and the dialog waits for
// its WM_TRANSFER_DONE, handling its messages meanwhile and never touching the link.
#include <memory>
#include <string>

#include "app/main_dialog.h"
#include "common/pump_one_message.h"
#include "update/transfer.h"
#include "update/write_cause.h"

int CZR7081_UpdaterDlg::SendArea(const firmware::RecordList& area, update::Stage stage, const char* name) {
  // The first transfer of a Write learns its update path from the area it sends: only a full update sends
  // the low area.
  if (m_jobBytes == 0) {
    m_jobBytes = update::AreaBytes(m_midArea) + update::AreaBytes(m_highArea);
    if (&area == &m_lowArea) m_jobBytes += update::AreaBytes(m_lowArea);
  }
  EnterStage(stage, name);
  m_transferDone = 0;
  auto job = std::make_unique<update::TransferJob>();
  job->owner = this;
  job->dialogWindow = m_hWnd;
  job->progress = m_progressPos;
  job->result = 1;
  job->records = area;
  job->observer = m_observer;
  job->doneBytes = m_doneBytes;
  job->totalBytes = m_jobBytes;
  job->stop = &m_stopRequested;
  if (m_observer != nullptr) m_observer->OnProgress(m_doneBytes, m_jobBytes);
  if (!ui::BeginThread(&update::TransferThreadProc, job.get())) {
    NoteCause("the transfer of the " + std::string(name) + " could not be started");
    return 0;
  }
  // The worker's messages arrive in this thread's queue: handle one at a time and sleep on the queue in
  // between, so the wait costs no processor time.
  while (m_transferDone != 1) {
    common::PumpOneMessage();
    if (m_transferDone != 1) ui::WaitMessage();
  }
  m_progressPos = job->progress;
  m_doneBytes = job->doneBytes;
  if (job->result == 0) {
    const firmware::FirmwareRecord& record = area[static_cast<std::size_t>(job->lastRecord)];
    const std::string which = "record " + std::to_string(job->lastRecord + 1) + " of " + std::to_string(area.size()) +
                              " at " + update::Address(record.address);
    if (job->stopped) {
      m_stopPlace += ", " + which;
    } else {
      const std::string problem =
          job->sendFailed ? "not sent: " + update::WriteProblem(job->writeError) : update::ReadProblem(job->answer);
      NoteCause(which + " of the " + name + ": " + problem);
    }
  }
  return job->result;
}
