// The lock files by which serial programs on Unix tell each other that a port is taken:
// <lockDir>/LCK..<name>, holding the owner's pid as ten characters right-aligned and a newline. A lock
// whose pid no longer runs is stale and is taken over. Where the lock folder cannot be written the port
// is used without a lock file, as other programs do.
#pragma once
#include <string>

namespace platform {

inline constexpr const char* kDefaultLockDir = "/run/lock";

// The lock file's name for a device: its path under /dev with '/' turned into '_' (/dev/ttyUSB0 gives
// LCK..ttyUSB0, /dev/pts/3 gives LCK..pts_3), after following symlinks, so every name of a device leads
// to one lock.
std::string LockFileName(const std::string& devicePath);

// The pid a lock file names (text, or the old binary form of one native int); 0 when there is none.
int ReadLockPid(const std::string& lockFile);

class UucpLock {
 public:
  enum class Outcome {
    kLocked,    // the lock file is ours until Release or destruction
    kHeld,      // a running process holds it: OwnerPid() names it
    kNoLockDir  // the folder cannot be written; nothing was locked
  };

  UucpLock() = default;
  UucpLock(UucpLock&& other) noexcept;
  UucpLock& operator=(UucpLock&& other) noexcept;
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;
  ~UucpLock() { Release(); }

  // Takes the lock for devicePath in lockDir for this process.
  Outcome Acquire(const std::string& devicePath, const std::string& lockDir = kDefaultLockDir);
  // Removes the lock file if this object created it.
  void Release();

  bool Held() const { return !file_.empty(); }
  int OwnerPid() const { return ownerPid_; }

 private:
  std::string file_;  // the lock file this object created, empty when none
  int ownerPid_ = 0;
};

}  // namespace platform
