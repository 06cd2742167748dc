#include "platform/posix/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/posix/unique_fd.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

bool Running(int pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Writes our pid into a fresh file beside the lock, so that the lock appears complete or not at all. The
// scratch name carries a count as well as the pid, so that two threads of one process never share it.
std::string WriteTempLock(const std::string& lockDir) {
  static std::atomic<unsigned> count{0};
  const std::string temp = lockDir + "/LTMP." + std::to_string(::getpid()) + "." + std::to_string(count++);
  (void)::unlink(temp.c_str());
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.Valid()) return {};
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
  if (::write(fd.Get(), text, static_cast<std::size_t>(n)) != n || fd.Reset() != 0) {
    (void)::unlink(temp.c_str());
    return {};
  }
  return temp;
}

}  // namespace

std::string LockFileName(const std::string& devicePath) {
  std::error_code ec;
  fs::path resolved = fs::canonical(devicePath, ec);
  if (ec) resolved = devicePath;
  std::string name = resolved.string();
  if (name.rfind("/dev/", 0) == 0) {
    name.erase(0, 5);
    for (char& c : name) {
      if (c == '/') c = '_';
    }
  } else {
    name = resolved.filename().string();
  }
  return "LCK.." + name;
}

int ReadLockPid(const std::string& lockFile) {
  std::ifstream in(lockFile, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t start = text.find_first_not_of(" \t");
  if (start != std::string::npos && std::isdigit(static_cast<unsigned char>(text[start]))) {
    long pid = 0;
    for (std::size_t i = start; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && pid < 1 << 30; ++i)
      pid = pid * 10 + (text[i] - '0');
    return static_cast<int>(pid);
  }
  if (text.size() == sizeof(int)) {
    int pid = 0;
    std::memcpy(&pid, text.data(), sizeof pid);
    return pid > 0 ? pid : 0;
  }
  return 0;
}

UucpLock::UucpLock(UucpLock&& other) noexcept
    : file_(std::exchange(other.file_, {})), ownerPid_(other.ownerPid_) {}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
  if (this != &other) {
    Release();
    file_ = std::exchange(other.file_, {});
    ownerPid_ = other.ownerPid_;
  }
  return *this;
}

UucpLock::Outcome UucpLock::Acquire(const std::string& devicePath, const std::string& lockDir) {
  Release();
  ownerPid_ = 0;
  const std::string file = lockDir + "/" + LockFileName(devicePath);
  // Two rounds: a stale lock found in the first is removed and the second takes its place.
  for (int round = 0; round < 2; ++round) {
    const std::string temp = WriteTempLock(lockDir);
    if (temp.empty()) return Outcome::kNoLockDir;
    const int linked = ::link(temp.c_str(), file.c_str());
    const int err = errno;
    (void)::unlink(temp.c_str());
    if (linked == 0) {
      file_ = file;
      return Outcome::kLocked;
    }
    if (err != EEXIST) return Outcome::kNoLockDir;
    ownerPid_ = ReadLockPid(file);
    if (ownerPid_ > 0 && Running(ownerPid_)) return Outcome::kHeld;
    // The process that left it is gone (or it names none): the lock is stale.
    (void)::unlink(file.c_str());
  }
  return Outcome::kHeld;
}

void UucpLock::Release() {
  if (file_.empty()) return;
  (void)::unlink(file_.c_str());
  file_.clear();
}

}  // namespace platform
