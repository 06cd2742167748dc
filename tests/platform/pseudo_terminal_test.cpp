// A new pseudo-terminal: its slave path opens as a terminal and bytes cross raw in both directions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "platform/posix/pseudo_terminal.h"

namespace {

std::string ReadSome(int fd, std::size_t n) {
  std::string out;
  while (out.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    char buf[64];
    const ssize_t r = ::read(fd, buf, std::min(sizeof buf, n - out.size()));
    if (r <= 0) break;
    out.append(buf, static_cast<std::size_t>(r));
  }
  return out;
}

TEST(PseudoTerminal, SlaveIsATerminalAndBytesPassUnchangedBothWays) {
  platform::PseudoTerminal pty = platform::OpenPseudoTerminal();
  ASSERT_TRUE(pty.Ok()) << pty.error;
  ASSERT_TRUE(pty.master.Valid());
  platform::UniqueFd slave(::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(slave.Valid()) << pty.slavePath;
  EXPECT_TRUE(::isatty(slave.Get()));

  // Carriage return, line feed, interrupt, erase and end-of-file characters: a cooked line would change,
  // swallow or signal on each of them.
  const std::string bytes("\r\n\x03\x7f\x04\x11\x13", 7);
  ASSERT_EQ(::write(slave.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(ReadSome(pty.master.Get(), bytes.size()), bytes);
  ASSERT_EQ(::write(pty.master.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(ReadSome(slave.Get(), bytes.size()), bytes);
}

}  // namespace
