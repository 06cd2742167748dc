// Regular files on Windows: opened by their wide name, shared for reading, checked to be a disk file.
#include <windows.h>

#include "firmware/regular_file.h"

namespace firmware {
namespace {

std::string SystemText(DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    LocalFree(text);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) out.pop_back();
  return out.empty() ? "error " + std::to_string(code) : out;
}

std::wstring Wide(const std::string& path) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, out.data(), n);
  return out;
}

class Win32RegularFile final : public RegularFile {
 public:
  Win32RegularFile(HANDLE h, std::int64_t size) : h_(h), size_(size) {}
  ~Win32RegularFile() override { CloseHandle(h_); }
  Win32RegularFile(const Win32RegularFile&) = delete;
  Win32RegularFile& operator=(const Win32RegularFile&) = delete;

  std::int64_t Size() const override { return size_; }

  std::int64_t Read(char* buf, std::size_t n, std::string& problem) override {
    DWORD got = 0;
    if (!ReadFile(h_, buf, static_cast<DWORD>(n), &got, nullptr)) {
      problem = SystemText(GetLastError());
      return -1;
    }
    return got;
  }

 private:
  HANDLE h_;
  std::int64_t size_;
};

}  // namespace

std::unique_ptr<RegularFile> RegularFile::Open(const std::string& path, std::string& problem) {
  const std::wstring wide = Wide(path);
  // Looking before opening spares a device the side effects of an open.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    problem = SystemText(GetLastError());
    return nullptr;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    problem = kNotRegularFile;
    return nullptr;
  }
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    problem = SystemText(GetLastError());
    return nullptr;
  }
  LARGE_INTEGER size{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
    CloseHandle(h);
    problem = kNotRegularFile;
    return nullptr;
  }
  return std::make_unique<Win32RegularFile>(h, size.QuadPart);
}

}  // namespace firmware
