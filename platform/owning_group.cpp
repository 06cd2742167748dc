/*
 * Follows symlinks through stat, then turns the file's group id into a name, or into digits such
 * as "20".
 */
#include "platform/owning_group.h"

#include <grp.h>
#include <sys/stat.h>

namespace platform {

std::optional<std::string> OwningGroup(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const group* g = ::getgrgid(st.st_gid);
  return g != nullptr ? std::string(g->gr_name) : std::to_string(st.st_gid);
}

}  // namespace platform
