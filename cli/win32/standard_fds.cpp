#include "cli/standard_fds.h"

#include <fcntl.h>
#include <io.h>

namespace cli {

void OpenClosedStandardFds(const char* nullDevice) {
  if (nullDevice == nullptr) nullDevice = "NUL";
  for (int fd = 0; fd <= 2; ++fd) {
    if (::_get_osfhandle(fd) != -1) continue;
    // _open returns the lowest free descriptor, which is this one, as the ones below it are open.
    const int opened = ::_open(nullDevice, fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened >= 0 && opened != fd) ::_close(opened);
  }
}

}  // namespace cli
