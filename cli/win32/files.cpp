#include "cli/files.h"

#include <windows.h>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace cli {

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
  if (::MoveFileExW(wideTemp.c_str(), platform::WideOf(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    return fail(path);
  }
  return true;
}

// Windows has no access() that knows about a folder's rights; creating a file there answers the question.
bool CanWriteIn(const std::string& dir) {
  // The probe vanishes when its handle closes on return, and CREATE_NEW keeps it from touching an
  // existing file.
  const std::wstring probe = platform::WideOf(dir + "\\.hlx520-probe-" + std::to_string(::GetCurrentProcessId()));
  platform::UniqueHandle file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return file.Valid();
}

// Windows devices carry no major and minor numbers.
std::optional<DeviceNode> DeviceNodeOf(const std::string& /*path*/) { return std::nullopt; }

}  // namespace cli
