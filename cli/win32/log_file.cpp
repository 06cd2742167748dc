// The service log's file on Windows: appended with FILE_APPEND_DATA under LockFileEx, so that writers on one
// machine or a shared folder each add whole lines, and flushed before the lock is let go, so that a record
// that was reported written survives a crash.
#include "cli/log/log_file.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace cli::log {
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

}  // namespace

bool AppendRecord(const std::string& path, const std::string& line, std::string& error) {
  const std::filesystem::path parent = std::filesystem::path(platform::WideOf(path)).parent_path();
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  const platform::UniqueHandle file(::CreateFileW(platform::WideOf(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return error = Failure("cannot open the service log", path), false;
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
    error = "cannot open the service log " + path + ": not a regular file";
    return false;
  }
  const FileLock lock(file.Get());
  if (!lock.Locked()) return error = Failure("cannot lock the service log", path), false;
  // One write: a reader sees the line whole or not at all.
  DWORD written = 0;
  if (::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) == 0 ||
      written != line.size()) {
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

}  // namespace cli::log
