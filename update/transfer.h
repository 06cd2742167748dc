// The transfer worker: sends one area's data records through the link while the UI thread waits,
// moves the progress bar with messages and reports back with WM_TRANSFER_DONE.
#pragma once
#include <atomic>
#include <cstdint>

#include "firmware/firmware_record.h"
#include "link/com.h"
#include "ui/controls.h"
#include "ui/types.h"
#include "update/write_observer.h"

// Sent by a transfer worker to the main dialog once it has stored its result.
inline constexpr ui::UINT WM_TRANSFER_DONE = ui::WM_USER + 1;

namespace update {

// What a worker reaches through its owner: the progress bar it moves. The main dialog is the one owner.
class TransferOwner {
 public:
  virtual ui::CProgressCtrl& TransferBar() = 0;

 protected:
  ~TransferOwner() = default;
};

// The block handed to one worker. The launching step owns it; the worker writes only progress, result and
// the fields below them, and only before it sends WM_TRANSFER_DONE.
struct TransferJob {
  TransferOwner* owner = nullptr;       // reaches the progress bar
  ui::HWND dialogWindow;                // receives WM_TRANSFER_DONE
  std::int32_t progress = 0;            // base on entry; base plus the record count after success
  std::int32_t result = 1;              // 0 failure, 1 success
  firmware::RecordList records;         // the worker's own copy of the area

  // For the front ends: byte progress over the whole job, told to the observer after every record.
  WriteObserver* observer = nullptr;
  std::uint64_t doneBytes = 0;  // in and out
  std::uint64_t totalBytes = 0;
  // A stop request, looked at after every record's answer; null for none.
  const std::atomic<bool>* stop = nullptr;
  // How it ended: the index of the record that failed, or of the last one answered when a stop ended it.
  std::int32_t lastRecord = -1;
  bool stopped = false;
  radio_link::CCom::ReadNote answer;  // the failed record's answer
  bool sendFailed = false;            // the failed record could not be written
  platform::SerialError writeError = platform::SerialError::kNone;
};

// The worker's procedure; param is the TransferJob.
ui::UINT TransferThreadProc(void* param);

// The data bytes the records of an area put on the line (a record not sent counts nothing).
std::uint64_t AreaBytes(const firmware::RecordList& records);

}  // namespace update
