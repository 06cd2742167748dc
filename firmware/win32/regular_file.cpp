// Regular files on Windows: opened by their UTF-8 path made wide, read in binary (no text-mode line
// ends, no end-of-file at Ctrl-Z), and refused unless the handle is a disk file.
#include "firmware/regular_file.h"

#include <windows.h>

#include <utility>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace firmware {
namespace {

// Names that Windows opens as a device in any folder (COM5, NUL, "COM5.mot" too) or by the device path
// (\\.\...): refused before any open, which would raise a serial port's lines.
bool NamesADevice(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0) return true;
  const std::size_t slash = path.find_last_of("/\\:");
  std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
  stem = stem.substr(0, stem.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$") return true;
  return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '0' && stem[3] <= '9';
}

class Win32RegularFile final : public RegularFile {
 public:
  Win32RegularFile(platform::UniqueHandle file, std::int64_t size) : file_(std::move(file)), size_(size) {}

  std::int64_t Size() const override { return size_; }

  std::int64_t Read(char* buf, std::size_t n, std::string& problem) override {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(n < (1u << 30) ? n : (1u << 30));
    if (::ReadFile(file_.Get(), buf, want, &got, nullptr) == 0) {
      problem = platform::Win32ErrorText(::GetLastError());
      return -1;
    }
    return got;
  }

 private:
  platform::UniqueHandle file_;
  std::int64_t size_;
};

}  // namespace

std::unique_ptr<RegularFile> RegularFile::Open(const std::string& path, std::string& problem) {
  if (NamesADevice(path)) {
    problem = kNotRegularFile;
    return nullptr;
  }
  const std::wstring wide = platform::WideOf(path);
  // Looking before opening spares a device the side effects of an open (a serial port raises its lines).
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    problem = platform::Win32ErrorText(::GetLastError());
    return nullptr;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    problem = kNotRegularFile;
    return nullptr;
  }
  platform::UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) {
    problem = platform::Win32ErrorText(::GetLastError());
    return nullptr;
  }
  // Checked again on the handle, in case the path changed in between.
  LARGE_INTEGER size{};
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK || ::GetFileSizeEx(file.Get(), &size) == 0) {
    problem = kNotRegularFile;
    return nullptr;
  }
  return std::make_unique<Win32RegularFile>(std::move(file), static_cast<std::int64_t>(size.QuadPart));
}

}  // namespace firmware
