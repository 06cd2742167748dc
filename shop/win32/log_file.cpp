// The service log's file on Windows: appended with FILE_APPEND_DATA under LockFileEx, so that writers on one
// machine or a shared folder each add whole lines, and flushed before the lock is let go, so that a record
// that was reported written survives a crash. The file is never reached through a link, and a torn last
// line is ended before the next record.
#include "shop/log/log_file.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace shop::log {
namespace {

std::string Failure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + platform::Win32ErrorText(::GetLastError());
}

// Holds the whole-file lock for its life.
class FileLock {
 public:
  explicit FileLock(HANDLE file) : file_(file) {
    OVERLAPPED at{};
    locked_ = ::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at) != 0;
  }
  ~FileLock() {
    OVERLAPPED at{};
    if (locked_) ::UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &at);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Locked() const { return locked_; }

 private:
  HANDLE file_;
  bool locked_ = false;
};

std::string UtcText(bool withTime) {
  SYSTEMTIME t{};
  ::GetSystemTime(&t);
  char text[32];
  if (withTime) {
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
  } else {
    std::snprintf(text, sizeof text, "%04u-%02u", t.wYear, t.wMonth);
  }
  return text;
}

// One write of text at the file's end; a part written is taken back, or else ended with a newline, so that
// the file always ends with a whole line.
bool WriteWhole(HANDLE file, LONGLONG size, const std::string& text) {
  OVERLAPPED atEnd{};
  atEnd.Offset = atEnd.OffsetHigh = MAXDWORD;  // at the end of the file, as FILE_APPEND_DATA alone writes
  DWORD written = 0;
  if (::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, &atEnd) != 0 && written == text.size()) {
    return true;
  }
  const DWORD why = written == 0 ? ::GetLastError() : ERROR_DISK_FULL;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  if (written > 0 && ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) == 0) {
    OVERLAPPED again{};
    again.Offset = again.OffsetHigh = MAXDWORD;
    ::WriteFile(file, "\n", 1, &written, &again);
  }
  ::SetLastError(why);
  return false;
}

}  // namespace

bool AppendRecord(const std::string& path, const std::string& line, std::string& error) {
  const std::filesystem::path parent = std::filesystem::path(platform::WideOf(path)).parent_path();
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  const auto refuse = [&](const char* why) { return error = "cannot open the service log " + path + ": " + why, false; };
  // FILE_FLAG_OPEN_REPARSE_POINT: a link (or junction) put under the log's name is opened itself, and refused,
  // rather than followed.
  const platform::UniqueHandle file(::CreateFileW(platform::WideOf(path).c_str(),
                                                  FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.Valid()) return error = Failure("cannot open the service log", path), false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK || ::GetFileInformationByHandle(file.Get(), &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return refuse("not a regular file");
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return refuse("a symbolic link");
  if (info.nNumberOfLinks != 1) return refuse("it has another name (a hard link)");
  const FileLock lock(file.Get());
  if (!lock.Locked()) return error = Failure("cannot lock the service log", path), false;
  // A writer killed mid-line, or a disk that filled, may have left a torn last line: it is ended first, so
  // that this record is a line of its own and not the tail of the fragment.
  LARGE_INTEGER size{};
  char last = '\n';
  if (::GetFileSizeEx(file.Get(), &size) == 0) return error = Failure("cannot write the service log", path), false;
  if (size.QuadPart > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(size.QuadPart - 1);
    at.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
    DWORD got = 0;
    if (::ReadFile(file.Get(), &last, 1, &got, &at) == 0 || got != 1) last = '\n';
  }
  // One write: a reader sees the line whole or not at all.
  if (!WriteWhole(file.Get(), size.QuadPart, last == '\n' ? line : "\n" + line)) {
    return error = Failure("cannot write the service log", path), false;
  }
  if (::FlushFileBuffers(file.Get()) == 0) return error = Failure("cannot sync the service log", path), false;
  return true;
}

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (::GetComputerNameW(name, &size) == 0) return {};
  return platform::Utf8Of(std::wstring_view(name, size));
}

std::string UserName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  if (::GetUserNameW(name, &size) == 0 || size == 0) return {};
  return platform::Utf8Of(std::wstring_view(name, size - 1));  // size counts the terminating null
}

std::string UtcNow() { return UtcText(true); }
std::string UtcMonth() { return UtcText(false); }

}  // namespace shop::log
