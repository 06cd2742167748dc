// On Windows the number on the child's command line is the value of the pipe handle it inherited.
#include "shop/batch/report_pipe.h"

#include <windows.h>

#include <cstdint>

namespace shop::batch {
namespace {
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)); }
}  // namespace

ReportPipe::ReportPipe(int fd) : fd_(fd) {
  // Kept from anything the Write might start.
  ::SetHandleInformation(HandleOf(fd), HANDLE_FLAG_INHERIT, 0);
}

ReportPipe::~ReportPipe() {
  if (fd_ > 0) ::CloseHandle(HandleOf(fd_));
}

bool ReportPipe::WriteAll(std::string_view text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    DWORD n = 0;
    if (::WriteFile(HandleOf(fd_), text.data() + sent, static_cast<DWORD>(text.size() - sent), &n, nullptr) == 0 || n == 0) {
      return false;
    }
    sent += n;
  }
  return true;
}

bool IsReportFd(int fd) {
  if (fd <= 0) return false;
  DWORD flags = 0;
  return ::GetHandleInformation(HandleOf(fd), &flags) != 0 && ::GetFileType(HandleOf(fd)) == FILE_TYPE_PIPE;
}

}  // namespace shop::batch
