// The operating system's causes as serial failures: the ones a cause line tells apart each land on their
// own value, and every value has its own description.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "platform/serial_error.h"

namespace {

using platform::SerialError;

TEST(SerialError, ErrnoValuesMapToTheFailureTheyMean) {
  const std::pair<int, SerialError> cases[] = {
      {0, SerialError::kNone},          {ENOENT, SerialError::kNotFound},  {ENODEV, SerialError::kNotFound},
      {ENXIO, SerialError::kNotFound},  {EBUSY, SerialError::kBusy},       {EWOULDBLOCK, SerialError::kBusy},
      {EACCES, SerialError::kDenied},   {EPERM, SerialError::kDenied},     {ENOTTY, SerialError::kNotATerminal},
      {EINVAL, SerialError::kUnsupported}, {ETIMEDOUT, SerialError::kTimeout}, {EIO, SerialError::kIo},
      {EBADF, SerialError::kIo},        {ENOSPC, SerialError::kIo},
  };
  for (const auto& [err, expected] : cases) EXPECT_EQ(platform::SerialErrorOfErrno(err), expected) << err;
}

TEST(SerialError, EveryFailureHasItsOwnDescription) {
  const SerialError all[] = {SerialError::kNone,        SerialError::kNotFound,    SerialError::kBusy,
                             SerialError::kDenied,      SerialError::kNotATerminal, SerialError::kUnsupported,
                             SerialError::kTimeout,     SerialError::kHungUp,      SerialError::kIo};
  std::set<std::string> texts;
  for (const SerialError e : all) texts.insert(platform::Describe(e));
  EXPECT_EQ(texts.size(), std::size(all));
}

}  // namespace
