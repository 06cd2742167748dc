#include "firmware/text_file.h"

#include <cstddef>
#include <limits>
#include <new>

#include "firmware/regular_file.h"

namespace firmware {

bool ReadRegularFile(const std::string& path, std::int64_t maxBytes, std::unique_ptr<char[]>& buffer, std::int32_t& length,
                     std::string& problem) {
  const std::unique_ptr<RegularFile> file = RegularFile::Open(path, problem);
  if (!file) return false;
  if (file->Size() > maxBytes || file->Size() > std::numeric_limits<std::int32_t>::max()) {
    problem = "too large";
    return false;
  }
  const auto size = static_cast<std::size_t>(file->Size());
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[size]);
  if (!bytes) {
    problem = "not enough memory";
    return false;
  }
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t n = file->Read(bytes.get() + done, size - done, problem);
    if (n < 0) return false;
    if (n == 0) {
      problem = "shorter than its size";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  buffer = std::move(bytes);
  length = static_cast<std::int32_t>(size);
  return true;
}

}  // namespace firmware
