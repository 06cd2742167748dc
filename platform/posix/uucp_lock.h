// The lock files by which serial programs on Unix tell each other that a port is taken:
// <lockDir>/LCK..<name>, holding the owner's pid as ten characters right-aligned and a newline. A lock
// whose pid no longer runs is stale and is taken over. Where the lock folder cannot be written the port
// is used without a lock file, as other programs do; a lock already there is honoured all the same.
//
// The lock folder is writable by everyone, so nothing in it is trusted: a lock is read without following
// links or waiting on a FIFO, and only a regular file's first bytes; anything else is a lock held by an
// owner that cannot be told.
#pragma once
#include <functional>
#include <string>

#include "platform/posix/file_tree.h"
#include "platform/posix/unique_fd.h"

namespace platform {

inline constexpr const char* kDefaultLockDir = "/run/lock";

// The lock file's name for a device: its path under /dev with '/' turned into '_' (/dev/ttyUSB0 gives
// LCK..ttyUSB0, /dev/pts/3 gives LCK..pts_3), after following symlinks, so every name of a device leads
// to one lock.
std::string LockFileName(const std::string& devicePath);

// The pid a lock file names (text, or the old binary form of one native int); 0 when there is none or the
// file is no regular file.
int ReadLockPid(const std::string& lockFile);
// The same for a lock file in a tree of files (a copied machine's).
int ReadLockPid(const FileTree& tree, const std::string& lockFile);

class UucpLock {
 public:
  enum class Outcome {
    kLocked,    // the lock file is ours until Release or destruction
    kHeld,      // the port is taken: HeldAs() says how, OwnerPid() names the process
    kNoLockDir  // the folder cannot be written and holds no lock; nothing was locked
  };
  // How a lock that keeps us out is held.
  enum class Hold {
    kRunning,     // by the running process OwnerPid()
    kUnknown,     // by a lock file that is no regular file (a FIFO, a link, a device), or one being taken over
    kStaleKept,   // a stale lock that this user may not remove: of OwnerPid(), which no longer runs, or naming
                  // no pid at all (OwnerPid() 0: an empty, zero-filled or unreadable file)
  };

  // takeoverPause runs between judging a lock stale and removing it; tests widen the race window with it.
  explicit UucpLock(std::function<void()> takeoverPause = {}) : takeoverPause_(std::move(takeoverPause)) {}
  UucpLock(UucpLock&& other) noexcept;
  UucpLock& operator=(UucpLock&& other) noexcept;
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;
  ~UucpLock() { Release(); }

  // Takes the lock for devicePath in lockDir for this process.
  Outcome Acquire(const std::string& devicePath, const std::string& lockDir = kDefaultLockDir);
  // Removes the lock file if this object created it and it is still the one it created.
  void Release();

  bool Held() const { return !file_.empty(); }
  int OwnerPid() const { return ownerPid_; }
  Hold HeldAs() const { return hold_; }
  // The user who owns the lock file that keeps us out, by name (or number); empty when unknown.
  const std::string& OwnerUser() const { return ownerUser_; }

 private:
  enum class Step { kHeld, kNoLockDir, kAgain, kTake };
  Step Judge(const std::string& file, const std::string& lockDir);

  std::function<void()> takeoverPause_;
  std::string file_;  // the lock file this object created, empty when none
  UniqueFd fd_;       // that file, open while we hold it: its inode is ours alone
  unsigned long inode_ = 0;
  int ownerPid_ = 0;
  Hold hold_ = Hold::kRunning;
  std::string ownerUser_;
};

// Removes the lock file this process holds, if any. Only calls that are safe in a signal handler: for a
// handler that ends the process next.
void RemoveHeldLockFile() noexcept;

}  // namespace platform
