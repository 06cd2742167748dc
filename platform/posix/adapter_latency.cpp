#include "platform/posix/adapter_latency.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

static_assert(kLowLatencyFlag == ASYNC_LOW_LATENCY);

int KernelGet(int fd, int& flags) {
  serial_struct ss{};
  if (::ioctl(fd, TIOCGSERIAL, &ss) != 0) return errno;
  flags = ss.flags;
  return 0;
}

int KernelSet(int fd, int flags) {
  serial_struct ss{};
  if (::ioctl(fd, TIOCGSERIAL, &ss) != 0) return errno;
  ss.flags = flags;
  return ::ioctl(fd, TIOCSSERIAL, &ss) != 0 ? errno : 0;
}

// The first line of a small sysfs attribute, without its line end; false when it cannot be read.
bool ReadAttribute(const char* file, char* out, std::size_t size) {
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = ::read(fd, out, size - 1);
  ::close(fd);
  if (n <= 0) return false;
  std::size_t len = static_cast<std::size_t>(n);
  while (len > 0 && (out[len - 1] == '\n' || out[len - 1] == ' ')) --len;
  out[len] = '\0';
  return len > 0;
}

bool WriteAttribute(const char* file, const char* text) noexcept {
  // Truncated as a shell's redirection opens it: sysfs ignores that, and a plain file keeps no stale digits.
  const int fd = ::open(file, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  const auto len = static_cast<ssize_t>(std::strlen(text));
  const bool written = ::write(fd, text, static_cast<std::size_t>(len)) == len;
  return ::close(fd) == 0 && written;
}

}  // namespace

SerialFlagsAccess KernelSerialFlags() { return {KernelGet, KernelSet}; }

LatencyChange LowerLatency(int fd, const std::string& timerFile, SerialFlagsAccess access) {
  LatencyChange change;
  change.access = access;
  // The timer is read before the flag is set, as the flag itself may move it.
  char before[sizeof change.timerBefore] = {};
  const bool timerRead = !timerFile.empty() && timerFile.size() < sizeof change.timerFile &&
                         ReadAttribute(timerFile.c_str(), before, sizeof before);
  int flags = 0;
  if (access.get(fd, flags) == 0 && (flags & kLowLatencyFlag) == 0) {
    change.flagSet = access.set(fd, flags | kLowLatencyFlag) == 0;
  }
  if (timerRead && WriteAttribute(timerFile.c_str(), "1")) {
    std::memcpy(change.timerFile, timerFile.c_str(), timerFile.size() + 1);
    std::memcpy(change.timerBefore, before, sizeof before);
  }
  return change;
}

void RestoreLatency(int fd, const LatencyChange& change) noexcept {
  // The flag goes first: clearing it may set the timer again, and the timer's old value is the last word.
  int flags = 0;
  if (change.flagSet && change.access.get(fd, flags) == 0) (void)change.access.set(fd, flags & ~kLowLatencyFlag);
  if (change.timerFile[0] != '\0') (void)WriteAttribute(change.timerFile, change.timerBefore);
}

}  // namespace platform
