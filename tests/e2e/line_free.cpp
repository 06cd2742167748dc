// hlx520-line-free PATH: exit 0 when the terminal at PATH can be taken at once by the next program: it opens,
// no exclusive mode is left on it and no advisory lock is held; 1 otherwise, with the reason on standard
// error. The exclusive flag is read rather than run into, since root opens an exclusive terminal anyway.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hlx520-line-free PATH\n");
    return 2;
  }
  const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  int exclusive = 0;
  int status = 0;
  if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
    std::fprintf(stderr, "%s: left in exclusive mode\n", argv[1]);
    status = 1;
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    std::fprintf(stderr, "%s: still locked\n", argv[1]);
    status = 1;
  }
  ::close(fd);
  return status;
}
