// The worker and the step side of a transfer. The worker answers for its result only through the job and
// one WM_TRANSFER_DONE; the UI thread dispatches messages meanwhile and never touches the link.
#include "update/transfer.h"

#include <array>
#include <memory>

#include "common/pump_one_message.h"
#include "link/radio_com.h"
#include "update/flash_commands.h"

namespace update {
namespace {

// Stores the outcome and reports it; after this the job belongs to the launching step again.
ui::UINT Report(TransferJob& job, std::int32_t result) {
  const ui::HWND dialog = job.dialogWindow;
  job.result = result;
  ui::SendMessage(dialog, WM_TRANSFER_DONE, 0, 0);
  return 0;
}

// One record written and acknowledged; a skipped record counts as sent.
bool SendRecord(radio_link::CRadioCom& link, const firmware::FirmwareRecord& record) {
  std::array<std::uint8_t, update::kMaxDataRecordSize> packet{};
  const std::size_t length = update::BuildDataRecord(record, packet);
  if (length == 0) return true;
  std::uint8_t answer = 0;
  if (!link.Write(packet.data(), static_cast<std::uint16_t>(length))) return false;
  return link.Read(&answer, 1) != 0 && answer == radio_link::kAck;
}

}  // namespace

ui::UINT TransferThreadProc(void* param) {
  auto& job = *static_cast<TransferJob*>(param);
  radio_link::CRadioCom& link = radio_link::TheLink();
  const auto count = static_cast<std::int32_t>(job.records.size());
  const std::int32_t base = job.progress;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!SendRecord(link, job.records[static_cast<std::size_t>(i)])) return Report(job, 0);
    job.owner->m_progress.SetPos(base + i);
  }
  job.owner->m_progress.SetPos(base + count);
  job.progress = base + count;
  return Report(job, 1);
}

}  // namespace update

int CZR7081_UpdaterDlg::SendArea(const firmware::RecordList& area) {
  m_transferDone = 0;
  auto job = std::make_unique<update::TransferJob>();
  job->owner = this;
  job->dialogWindow = m_hWnd;
  job->progress = m_progressPos;
  job->result = 1;
  job->records = area;
  if (!ui::BeginThread(&update::TransferThreadProc, job.get())) return 0;
  // The worker's messages arrive in this thread's queue: handle one at a time and sleep on the queue in
  // between, so the wait costs no processor time.
  while (m_transferDone != 1) {
    common::PumpOneMessage();
    if (m_transferDone != 1) ui::WaitMessage();
  }
  m_progressPos = job->progress;
  return job->result;
}
