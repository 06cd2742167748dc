// The transfer worker: sends one area's data records through the link while the UI thread waits,
// moves the progress bar with messages and reports back with WM_TRANSFER_DONE.
#pragma once
#include <cstdint>

#include "app/main_dialog.h"
#include "firmware/firmware_record.h"
#include "ui/types.h"

namespace update {

// The block handed to one worker. The launching step owns it; the worker writes only progress and
// result, and only before it sends WM_TRANSFER_DONE.
struct TransferJob {
  CZR7081_UpdaterDlg* owner = nullptr;  // reaches the progress bar
  ui::HWND dialogWindow;                // receives WM_TRANSFER_DONE
  std::int32_t progress = 0;            // base on entry; base plus the record count after success
  std::int32_t result = 1;              // 0 failure, 1 success
  firmware::RecordList records;         // the worker's own copy of the area
};

// The worker's procedure; param is the TransferJob.
ui::UINT TransferThreadProc(void* param);

}  // namespace update
