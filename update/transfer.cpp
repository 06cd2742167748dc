// The worker and the step side of a transfer. The worker answers for its result only through the job and
// one WM_TRANSFER_DONE; the UI thread dispatches messages meanwhile and never touches the link.
#include "update/transfer.h"

#include <array>

#include "link/radio_com.h"
#include "update/flash_commands.h"
#include "update/write_cause.h"

namespace update {
namespace {

// Stores the outcome and reports it; after this the job belongs to the launching step again.
ui::UINT Report(TransferJob& job, std::int32_t result) {
  const ui::HWND dialog = job.dialogWindow;
  job.result = result;
  ui::SendMessage(dialog, WM_TRANSFER_DONE, 0, 0);
  return 0;
}

// One record written and acknowledged; a skipped record counts as sent. A failure is noted in the job.
bool SendRecord(radio_link::CRadioCom& link, const firmware::FirmwareRecord& record, TransferJob& job) {
  std::array<std::uint8_t, update::kMaxDataRecordSize> packet{};
  const std::size_t length = update::BuildDataRecord(record, packet);
  if (length == 0) return true;
  std::uint8_t answer = 0;
  if (!link.Write(packet.data(), static_cast<std::uint16_t>(length))) {
    job.sendFailed = true;
    job.writeError = link.LastWriteError();
    return false;
  }
  const bool acknowledged = link.Read(&answer, 1) != 0 && answer == radio_link::kAck;
  if (!acknowledged) job.answer = link.LastRead();
  return acknowledged;
}

}  // namespace

std::uint64_t AreaBytes(const firmware::RecordList& records) {
  std::uint64_t bytes = 0;
  for (const firmware::FirmwareRecord& record : records) bytes += RecordBytes(record);
  return bytes;
}

ui::UINT TransferThreadProc(void* param) {
  auto& job = *static_cast<TransferJob*>(param);
  radio_link::CRadioCom& link = radio_link::TheLink();
  const auto count = static_cast<std::int32_t>(job.records.size());
  const std::int32_t base = job.progress;
  for (std::int32_t i = 0; i < count; ++i) {
    const firmware::FirmwareRecord& record = job.records[static_cast<std::size_t>(i)];
    job.lastRecord = i;
    if (!SendRecord(link, record, job)) return Report(job, 0);
    job.owner->TransferBar().SetPos(base + i);
    job.doneBytes += RecordBytes(record);
    if (job.observer != nullptr) job.observer->OnProgress(job.doneBytes, job.totalBytes);
    // Never in the middle of a packet: the record in flight has been answered.
    if (job.stop != nullptr && job.stop->load() && i + 1 < count) {
      job.stopped = true;
      return Report(job, 0);
    }
  }
  job.owner->TransferBar().SetPos(base + count);
  job.progress = base + count;
  return Report(job, 1);
}

}  // namespace update
