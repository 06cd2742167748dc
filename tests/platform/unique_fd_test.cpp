// The owned descriptor: closed on destruction and on replacement, handed over by moves, kept by Release.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix/unique_fd.h"

namespace {

// F_GETFD only reads the descriptor's flags, so the probe changes nothing; it fails once the
// number is closed.
bool IsOpenFd(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int OpenNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesWhenDestroyed) {
  int raw = -1;
  {
    platform::UniqueFd fd(OpenNull());
    // The number is copied out because the owner is gone by the time it is probed. Nothing may
    // open a descriptor before that probe, since the kernel hands out the lowest free number
    // again.
    raw = fd.Get();
    ASSERT_TRUE(fd.Valid());
  }
  EXPECT_FALSE(IsOpenFd(raw));
}

TEST(UniqueFd, MovesHandOverWithoutClosingAndAssignmentClosesTheOldOne) {
  platform::UniqueFd a(OpenNull());
  platform::UniqueFd b(OpenNull());
  const int rawA = a.Get();
  const int rawB = b.Get();
  platform::UniqueFd c(std::move(a));
  EXPECT_FALSE(a.Valid());
  EXPECT_EQ(c.Get(), rawA);
  EXPECT_TRUE(IsOpenFd(rawA));
  // b held rawB and takes over rawA: rawB is closed, while rawA stays open through both moves.
  b = std::move(c);
  EXPECT_EQ(b.Get(), rawA);
  EXPECT_FALSE(IsOpenFd(rawB)) << "the descriptor it held before is closed";
  EXPECT_TRUE(IsOpenFd(rawA));
}

TEST(UniqueFd, ReleaseKeepsTheDescriptorOpenAndResetReportsTheClose) {
  platform::UniqueFd fd(OpenNull());
  // After Release the caller owns the number; here owner takes it over below and closes it.
  const int raw = fd.Release();
  EXPECT_FALSE(fd.Valid());
  EXPECT_TRUE(IsOpenFd(raw));
  EXPECT_EQ(fd.Reset(), 0) << "nothing held, nothing to close";

  platform::UniqueFd owner(raw);
  EXPECT_EQ(owner.Reset(), 0);
  EXPECT_FALSE(IsOpenFd(raw));
  platform::UniqueFd stale(raw);  // already closed behind its back
  // Reset passes on the failed close as -1, and errno is read straight afterwards, before another
  // call can overwrite it.
  EXPECT_EQ(stale.Reset(), -1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
