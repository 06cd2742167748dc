#include "platform/posix/uucp_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/posix/unique_fd.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// A lock names a pid in a few characters; a longer file is read no further.
constexpr std::size_t kMaxLockBytes = 64;

bool Running(int pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// The lock this process holds, kept where a signal handler can reach it. Two buffers, so that a new
// name is complete before the handler can see it.
char g_lockNames[2][4096];
std::atomic<const char*> g_heldLock{nullptr};
std::atomic<unsigned> g_nextName{0};
static_assert(std::atomic<const char*>::is_always_lock_free, "read from a signal handler");

void NoteHeldLock(const std::string& file) {
  if (file.size() >= sizeof g_lockNames[0]) return;
  char* name = g_lockNames[g_nextName.fetch_add(1) % 2];
  std::memcpy(name, file.c_str(), file.size() + 1);
  g_heldLock.store(name);
}

void ForgetHeldLock(const std::string& file) {
  const char* held = g_heldLock.load();
  if (held != nullptr && file == held) g_heldLock.compare_exchange_strong(held, nullptr);
}

// The pid in a lock file's first bytes: text, or the old binary form of one native int.
int PidOfText(const char* text, std::size_t size) {
  // An old program's binary lock is exactly an int, whose first byte may well be a digit or a space (pid
  // 26681 is "9h\0\0"): it is binary unless every byte is text, as in "1234" or "123\n", which as an int
  // would be a pid far above any the kernel gives.
  const auto isText = [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == ' ' || c == '\t' || c == '\n';
  };
  if (size == sizeof(int) && !std::all_of(text, text + size, isText)) {
    int pid = 0;
    std::memcpy(&pid, text, sizeof pid);
    return pid > 0 ? pid : 0;
  }
  std::size_t start = 0;
  while (start < size && (text[start] == ' ' || text[start] == '\t')) ++start;
  if (start < size && std::isdigit(static_cast<unsigned char>(text[start]))) {
    long pid = 0;
    for (std::size_t i = start; i < size && std::isdigit(static_cast<unsigned char>(text[i])) && pid < 1 << 30; ++i)
      pid = pid * 10 + (text[i] - '0');
    return static_cast<int>(pid);
  }
  return 0;
}

// Opens a lock file without following a link or waiting on a FIFO; invalid unless it is a regular file.
UniqueFd OpenLock(const std::string& file, struct stat& st) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Valid() && (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))) {
    fd.Reset();
    errno = EINVAL;
  }
  return fd;
}

int PidOfFd(int fd) {
  char text[kMaxLockBytes];
  ssize_t n;
  do {
    n = ::pread(fd, text, sizeof text, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0 ? PidOfText(text, static_cast<std::size_t>(n)) : 0;
}

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return "uid " + std::to_string(uid);
}

// Writes our pid into a fresh file beside the lock, so that the lock appears complete or not at all. The
// scratch name carries a count as well as the pid, so that two threads of one process never share it.
std::string WriteTempLock(const std::string& lockDir, UniqueFd& kept, unsigned long& inode) {
  static std::atomic<unsigned> count{0};
  const std::string temp = lockDir + "/LTMP." + std::to_string(::getpid()) + "." + std::to_string(count++);
  (void)::unlink(temp.c_str());
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.Valid()) return {};
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
  struct stat st {};
  if (::write(fd.Get(), text, static_cast<std::size_t>(n)) != n || ::fstat(fd.Get(), &st) != 0) {
    (void)::unlink(temp.c_str());
    return {};
  }
  // Kept open, so that its inode number cannot pass to another file while we compare against it.
  kept = std::move(fd);
  inode = st.st_ino;
  return temp;
}

bool SameInode(const std::string& file, unsigned long inode) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && st.st_ino == inode;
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
  struct stat st {};
  const UniqueFd fd = OpenLock(lockFile, st);
  return fd.Valid() ? PidOfFd(fd.Get()) : 0;
}

int ReadLockPid(const FileTree& tree, const std::string& lockFile) {
  const std::optional<std::string> text = tree.ReadNoFollow(lockFile, kMaxLockBytes);
  return text ? PidOfText(text->data(), text->size()) : 0;
}

UucpLock::UucpLock(UucpLock&& other) noexcept
    : takeoverPause_(std::move(other.takeoverPause_)),
      file_(std::exchange(other.file_, {})),
      fd_(std::move(other.fd_)),
      inode_(other.inode_),
      ownerPid_(other.ownerPid_),
      hold_(other.hold_),
      ownerUser_(std::move(other.ownerUser_)) {}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
  if (this != &other) {
    Release();
    takeoverPause_ = std::move(other.takeoverPause_);
    file_ = std::exchange(other.file_, {});
    fd_ = std::move(other.fd_);
    inode_ = other.inode_;
    ownerPid_ = other.ownerPid_;
    hold_ = other.hold_;
    ownerUser_ = std::move(other.ownerUser_);
  }
  return *this;
}

// Looks at the lock there is before writing ours, so a lock is honoured even where we cannot write one.
UucpLock::Step UucpLock::Judge(const std::string& file, const std::string& lockDir) {
  struct stat st {};
  const UniqueFd fd = OpenLock(file, st);
  if (!fd.Valid()) {
    if (errno == ENOENT) return Step::kTake;
    struct stat any {};
    hold_ = Hold::kUnknown;
    if (::lstat(file.c_str(), &any) == 0) ownerUser_ = UserName(any.st_uid);
    return Step::kHeld;
  }
  ownerUser_ = UserName(st.st_uid);
  // Another updater taking the same stale lock over holds it locked while it does.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    hold_ = Hold::kUnknown;
    return Step::kHeld;
  }
  ownerPid_ = PidOfFd(fd.Get());
  if (ownerPid_ > 0 && Running(ownerPid_)) {
    hold_ = Hold::kRunning;
    return Step::kHeld;
  }
  // The process that left it is gone (or it names none): the lock is stale.
  if (takeoverPause_) takeoverPause_();
  // Removed only while it is still the file judged: one that took its place in the meantime is judged anew.
  if (!SameInode(file, st.st_ino)) return Step::kAgain;
  if (::unlink(file.c_str()) == 0 || errno == ENOENT) return Step::kAgain;
  if (::access(lockDir.c_str(), W_OK) != 0) return Step::kNoLockDir;
  hold_ = Hold::kStaleKept;
  return Step::kHeld;
}

UucpLock::Outcome UucpLock::Acquire(const std::string& devicePath, const std::string& lockDir) {
  Release();
  ownerPid_ = 0;
  hold_ = Hold::kUnknown;
  ownerUser_.clear();
  const std::string file = lockDir + "/" + LockFileName(devicePath);
  // A few rounds: a stale lock removed in one is replaced in the next, unless another process was faster.
  for (int round = 0; round < 4; ++round) {
    switch (Judge(file, lockDir)) {
      case Step::kHeld: return Outcome::kHeld;
      case Step::kNoLockDir: return Outcome::kNoLockDir;
      case Step::kAgain: continue;
      case Step::kTake: break;
    }
    ownerPid_ = 0;
    ownerUser_.clear();
    unsigned long inode = 0;
    UniqueFd kept;
    const std::string temp = WriteTempLock(lockDir, kept, inode);
    if (temp.empty()) return Outcome::kNoLockDir;
    const int linked = ::link(temp.c_str(), file.c_str());
    const int err = errno;
    (void)::unlink(temp.c_str());
    if (linked != 0 && err != EEXIST) return Outcome::kNoLockDir;
    // The lock is ours only while the name still leads to the file we wrote.
    if (linked == 0 && SameInode(file, inode)) {
      file_ = file;
      fd_ = std::move(kept);
      inode_ = inode;
      NoteHeldLock(file_);
      return Outcome::kLocked;
    }
  }
  hold_ = Hold::kUnknown;
  return Outcome::kHeld;
}

void UucpLock::Release() {
  if (file_.empty()) return;
  ForgetHeldLock(file_);
  if (SameInode(file_, inode_)) (void)::unlink(file_.c_str());
  file_.clear();
  fd_.Reset();
}

void RemoveHeldLockFile() noexcept {
  if (const char* file = g_heldLock.exchange(nullptr)) (void)::unlink(file);
}

}  // namespace platform
