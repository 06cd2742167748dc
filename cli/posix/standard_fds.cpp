#include "cli/standard_fds.h"

#include <fcntl.h>
#include <unistd.h>

namespace cli {

void OpenClosedStandardFds(const char* nullDevice) {
  if (nullDevice == nullptr) nullDevice = "/dev/null";
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    // open() returns the lowest free descriptor, which is this one, as the ones below it are open.
    const int opened = ::open(nullDevice, fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

}  // namespace cli
