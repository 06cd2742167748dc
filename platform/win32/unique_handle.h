// A Win32 handle that closes itself.
#pragma once
#include <windows.h>

#include <utility>

namespace platform {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      h_ = std::exchange(other.h_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE Get() const { return h_; }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE Release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
  // Closes the handle; false when CloseHandle failed (the handle is gone either way).
  bool Reset(HANDLE h = INVALID_HANDLE_VALUE) {
    bool ok = true;
    if (Valid()) ok = ::CloseHandle(h_) != 0;
    h_ = h;
    return ok;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

}  // namespace platform
