/*
 * Offers a device file's group only when joining it would give full access.
 */
#include "platform/posix/owning_group.h"

#include <grp.h>
#include <sys/stat.h>

namespace platform {

std::optional<std::string> GroupWithAccess(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Both bits must be set: mode 0660 passes, 0640 does not.
  if (st.st_gid == 0 || (st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return std::nullopt;
  const group* g = ::getgrgid(st.st_gid);
  return g != nullptr ? std::string(g->gr_name) : std::to_string(st.st_gid);
}

}  // namespace platform
