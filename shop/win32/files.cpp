#include "shop/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace shop {

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  const std::string temp = path + ".tmp-" + std::to_string(::GetCurrentProcessId());
  const std::wstring wideTemp = platform::WideOf(temp);
  auto fail = [&](const std::string& what) {
    error = "cannot write " + what + ": " + platform::Win32ErrorText(::GetLastError());
    ::DeleteFileW(wideTemp.c_str());
    return false;
  };
  platform::UniqueHandle file(::CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    error = "cannot write " + temp + ": " + platform::Win32ErrorText(::GetLastError());
    return false;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    if (::WriteFile(file.Get(), text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr) == 0 || n == 0) {
      file.Reset();
      return fail(temp);
    }
    done += n;
  }
  if (::FlushFileBuffers(file.Get()) == 0 || !file.Reset()) return fail(temp);
  const FileFacts target = FactsOf(path, false);
  if (target.exists && !target.regular) {
    ::DeleteFileW(wideTemp.c_str());
    error = "cannot write " + path + ": not a regular file";
    return false;
  }
  if (::MoveFileExW(wideTemp.c_str(), platform::WideOf(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    return fail(path);
  }
  return true;
}

namespace {

// Names that lead to a device, not a file: opening one to look at it would already act on the device (a
// serial port raises its lines), so they are judged by name.
bool IsDeviceName(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("\\\\?\\GLOBALROOT", 0) == 0) return true;
  std::string base = path.substr(path.find_last_of("\\/:") == std::string::npos ? 0 : path.find_last_of("\\/:") + 1);
  base = base.substr(0, base.find('.'));
  std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (base == "CON" || base == "NUL" || base == "PRN" || base == "AUX" || base == "CONIN$" || base == "CONOUT$") return true;
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' && base[3] <= '9';
}

}  // namespace

FileFacts FactsOf(const std::string& path, bool followLinks) {
  if (IsDeviceName(path)) return FileFacts{true, false, false, 0, 0};
  const std::wstring wide = platform::WideOf(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  FileFacts facts;
  facts.exists = true;
  facts.link = !followLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  platform::UniqueHandle file(::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, flags, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.Valid() || ::GetFileInformationByHandle(file.Get(), &info) == 0) return facts;
  facts.regular = !facts.link && ::GetFileType(file.Get()) == FILE_TYPE_DISK &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  facts.device = info.dwVolumeSerialNumber;
  facts.inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return facts;
}

namespace {

// What an open handle is, for the checks before it is written or read.
enum class HandleKind { kRegular, kLink, kOther };
HandleKind KindOf(HANDLE file, DWORD& links) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) != FILE_TYPE_DISK || ::GetFileInformationByHandle(file, &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return HandleKind::kOther;
  }
  links = info.nNumberOfLinks;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? HandleKind::kLink : HandleKind::kRegular;
}

}  // namespace

std::FILE* OpenRegularForWriting(const std::string& path, std::string& error) {
  if (IsDeviceName(path)) return error = "not a regular file", nullptr;
  const std::wstring wide = platform::WideOf(path);
  // A new file is made with CREATE_NEW; an existing one is opened as itself (a link is not followed) and
  // truncated only while it is a regular file with no other name.
  platform::UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.Valid() && ::GetLastError() == ERROR_FILE_EXISTS) {
    file = platform::UniqueHandle(::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.Valid()) return error = platform::Win32ErrorText(::GetLastError()), nullptr;
    DWORD links = 0;
    const HandleKind kind = KindOf(file.Get(), links);
    if (kind == HandleKind::kLink) return error = "a symbolic link", nullptr;
    if (kind != HandleKind::kRegular) return error = "not a regular file", nullptr;
    if (links != 1) return error = "has another name (a hard link)", nullptr;
    if (::SetEndOfFile(file.Get()) == 0) return error = platform::Win32ErrorText(::GetLastError()), nullptr;
  } else if (!file.Valid()) {
    return error = platform::Win32ErrorText(::GetLastError()), nullptr;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_WRONLY | _O_BINARY);
  if (fd < 0) return error = "cannot open " + path, nullptr;
  file.Release();
  std::FILE* stream = ::_fdopen(fd, "wb");
  if (stream == nullptr) {
    error = "cannot open " + path;
    ::_close(fd);
  }
  return stream;
}

std::string CreateUniqueFile(const std::string& dir, const std::string& stem, const std::string& suffix,
                             std::string& error, std::FILE** opened) {
  std::random_device random;
  // CREATE_NEW never opens a name that is already there, planted or not; another name is tried instead.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char part[16];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random() ^ ::GetTickCount64() ^ (attempt * 2654435761u)));
    const std::string path = dir + "\\" + stem + "-" + part + suffix;
    platform::UniqueHandle file(::CreateFileW(platform::WideOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid() && opened == nullptr) return path;
    if (file.Valid()) {
      const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_WRONLY | _O_BINARY);
      if (fd >= 0) file.Release();
      if (fd < 0 || (*opened = ::_fdopen(fd, "wb")) == nullptr) {
        if (fd >= 0) ::_close(fd);
        error = "cannot write " + path;
        return {};
      }
      return path;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  error = platform::Win32ErrorText(::GetLastError());
  return {};
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  return ::MoveFileExW(platform::WideOf(from).c_str(), platform::WideOf(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

ReadProblem ReadRegularBlocks(const std::string& path, bool followLinks, std::size_t blockBytes,
                              const std::function<void(std::string_view)>& sink, std::string& error) {
  if (IsDeviceName(path)) return error = "not a regular file", ReadProblem::kNotRegular;
  const platform::UniqueHandle file(::CreateFileW(platform::WideOf(path).c_str(), GENERIC_READ,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.Valid()) {
    const DWORD why = ::GetLastError();
    error = platform::Win32ErrorText(why);
    return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? ReadProblem::kMissing : ReadProblem::kOther;
  }
  DWORD links = 0;
  const HandleKind kind = KindOf(file.Get(), links);
  if (kind == HandleKind::kLink && !followLinks) return error = "a symbolic link", ReadProblem::kLink;
  if (kind == HandleKind::kOther) return error = "not a regular file", ReadProblem::kNotRegular;
  std::string block(blockBytes, '\0');
  for (;;) {
    DWORD got = 0;
    if (::ReadFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr) == 0) {
      return error = platform::Win32ErrorText(::GetLastError()), ReadProblem::kOther;
    }
    if (got == 0) return ReadProblem::kNone;
    sink(std::string_view(block.data(), got));
  }
}

PrivateCopy::~PrivateCopy() {
  if (!path_.empty()) ::DeleteFileW(platform::WideOf(path_).c_str());
  if (!dir_.empty()) ::RemoveDirectoryW(platform::WideOf(dir_).c_str());
}

bool PrivateCopy::Make(const std::string& source, std::size_t maxBytes, std::string& error) {
  if (!FactsOf(source, true).regular) {
    error = "not a regular file";
    return false;
  }
  std::ifstream in(platform::WideOf(source).c_str(), std::ios::binary);
  bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    error = "cannot read " + source;
    return false;
  }
  if (bytes_.size() > maxBytes) {
    error = "larger than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  wchar_t temp[MAX_PATH + 1] = {};
  if (::GetTempPathW(MAX_PATH + 1, temp) == 0) {
    error = platform::Win32ErrorText(::GetLastError());
    return false;
  }
  // A folder of a fresh name, created by this process, holds the copy.
  const std::string dir = platform::Utf8Of(temp) + "hlx520-flash." + std::to_string(::GetCurrentProcessId()) + "." +
                          std::to_string(::GetTickCount64());
  if (::CreateDirectoryW(platform::WideOf(dir).c_str(), nullptr) == 0) {
    error = platform::Win32ErrorText(::GetLastError());
    return false;
  }
  dir_ = dir;
  const std::string name = source.substr(source.find_last_of("\\/") == std::string::npos ? 0 : source.find_last_of("\\/") + 1);
  path_ = dir_ + "\\" + (name.empty() ? "image" : name);
  platform::UniqueHandle out(::CreateFileW(platform::WideOf(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (!out.Valid() || ::WriteFile(out.Get(), bytes_.data(), static_cast<DWORD>(bytes_.size()), &written, nullptr) == 0 ||
      written != bytes_.size() || !out.Reset()) {
    error = platform::Win32ErrorText(::GetLastError());
    return false;
  }
  return true;
}

// Windows has no access() that knows about a folder's rights; creating a file there answers the question.
bool CanWriteIn(const std::string& dir) {
  const std::wstring probe = platform::WideOf(dir + "\\.hlx520-probe-" + std::to_string(::GetCurrentProcessId()));
  platform::UniqueHandle file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return file.Valid();
}

// Windows devices carry no major and minor numbers.
std::optional<DeviceNode> DeviceNodeOf(const std::string& /*path*/) { return std::nullopt; }

}  // namespace shop
