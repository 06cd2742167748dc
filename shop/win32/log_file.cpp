// The service log's file on Windows: appended with FILE_APPEND_DATA under LockFileEx, so that the runs of
// one writer (or the writers of one file named for them all) each add whole lines, and flushed before the lock is let go, so that a record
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

constexpr LONGLONG kShortTail = 64 << 10;
constexpr LONGLONG kLongTail = 4 << 20;  // past any record, whose line is at most 1 MiB

// Writes text at the file's end, in as many calls as it takes; a part written is taken back, or else ended
// with a newline, so that the file always ends with a whole line.
bool WriteWhole(HANDLE file, LONGLONG size, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    OVERLAPPED atEnd{};
    atEnd.Offset = atEnd.OffsetHigh = MAXDWORD;  // at the end of the file, as FILE_APPEND_DATA alone writes
    DWORD written = 0;
    const bool wrote = ::WriteFile(file, text.data() + done, static_cast<DWORD>(text.size() - done), &written, &atEnd) != 0;
    if (wrote && written > 0) {
      done += written;
      continue;
    }
    const DWORD why = wrote ? ERROR_DISK_FULL : ::GetLastError();
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (done > 0 && ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) == 0) {
      OVERLAPPED again{};
      again.Offset = again.OffsetHigh = MAXDWORD;
      ::WriteFile(file, "\n", 1, &written, &again);
    }
    ::SetLastError(why);
    return false;
  }
  return true;
}

// The file's last bytes, up to want of them; false when they cannot be read.
bool ReadTail(HANDLE file, LONGLONG size, LONGLONG want, std::string& tail) {
  const LONGLONG n = size < want ? size : want;
  tail.resize(static_cast<std::size_t>(n));
  LONGLONG got = 0;
  while (got < n) {
    OVERLAPPED at{};
    const LONGLONG from = size - n + got;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD read = 0;
    if (::ReadFile(file, tail.data() + got, static_cast<DWORD>(n - got), &read, &at) == 0 || read == 0) return false;
    got += read;
  }
  return true;
}

platform::UniqueHandle OpenLog(const std::string& path, DWORD disposition) {
  // FILE_FLAG_OPEN_REPARSE_POINT: a link (or junction) put under the log's name is opened itself, and refused,
  // rather than followed.
  return platform::UniqueHandle(::CreateFileW(platform::WideOf(path).c_str(),
                                              FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

}  // namespace

// A writer's own file is created by it as on POSIX; who owns a file that is there already is left to the
// folder's access list, which on a Windows share says who may write what.
bool AppendComposed(const std::string& path, FileUse use, const Compose& compose, std::string& error) {
  const std::filesystem::path parent = std::filesystem::path(platform::WideOf(path)).parent_path();
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  const auto refuse = [&](const char* why) { return error = "cannot open the service log " + path + ": " + why, false; };
  platform::UniqueHandle file = OpenLog(path, use == FileUse::kOwn ? CREATE_NEW : OPEN_ALWAYS);
  if (!file.Valid() && use == FileUse::kOwn && ::GetLastError() == ERROR_FILE_EXISTS) file = OpenLog(path, OPEN_EXISTING);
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
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file.Get(), &size) == 0) return error = Failure("cannot write the service log", path), false;
  std::string tail;
  std::optional<std::string> text;
  if (ReadTail(file.Get(), size.QuadPart, kShortTail, tail)) {
    text = compose(std::string_view(tail), static_cast<LONGLONG>(tail.size()) == size.QuadPart);
    if (!text && ReadTail(file.Get(), size.QuadPart, kLongTail, tail)) text = compose(std::string_view(tail), true);
  } else {
    tail.clear();
    text = compose(std::nullopt, false);
  }
  if (!text) return error = "cannot write the service log " + path + ": its last line cannot be read", false;
  // A writer killed mid-line, or a disk that filled, may have left a torn last line: it is ended first, so
  // that this record is a line of its own and not the tail of the fragment.
  const bool torn = size.QuadPart > 0 && (tail.empty() || tail.back() != '\n');
  if (!WriteWhole(file.Get(), size.QuadPart, torn ? "\n" + *text : *text)) {
    return error = Failure("cannot write the service log", path), false;
  }
  if (::FlushFileBuffers(file.Get()) == 0) return error = Failure("cannot sync the service log", path), false;
  return true;
}

bool AppendRecord(const std::string& path, const std::string& line, std::string& error) {
  return AppendComposed(path, FileUse::kShared, [&line](std::optional<std::string_view>, bool) { return line; }, error);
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
