// Files planted by another user in a shared folder of the test's own: a child process that drops to the
// user nobody does the planting, so that what the kernel allows a stranger is what the test sees. Only root
// can switch users; elsewhere the tests that need it are skipped with the reason.
#pragma once
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace test_support {

inline constexpr uid_t kStrangerId = 65534;  // nobody, and its group nogroup

// Why planting as another user cannot be done here; empty when it can.
inline std::string NoOtherUser() {
  return ::geteuid() == 0 ? "" : "planting files as another user needs root, to switch to the user nobody";
}

// A folder anyone may write in (no sticky bit, so nothing protects one user's names from another's),
// inside a private one made for the test, whose parent lets others pass.
inline std::filesystem::path SharedFolder(const std::filesystem::path& privateDir, const std::string& name) {
  ::chmod(privateDir.c_str(), 0711);
  const std::filesystem::path shared = privateDir / name;
  std::filesystem::create_directories(shared);
  ::chmod(shared.c_str(), 0777);
  return shared;
}

// Runs plant as nobody in a child process; true when it ran and returned true.
inline bool AsAnotherUser(const std::function<bool()>& plant) {
  const pid_t child = ::fork();
  if (child == 0) {
    const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(kStrangerId) == 0 && ::setuid(kStrangerId) == 0 && plant();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace test_support
