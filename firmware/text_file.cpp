/*
 * Loads a whole file into memory through RegularFile; bytes and length are set only once the last
 * byte has arrived, so an early return carries just the problem.
 */
#include "firmware/text_file.h"

#include <cstddef>
#include <limits>
#include <new>

#include "firmware/regular_file.h"

namespace firmware {

FileBytes ReadRegularFile(const std::string& path, std::int64_t maxBytes) {
  FileBytes result;
  const std::unique_ptr<RegularFile> file = RegularFile::Open(path, result.problem);
  if (!file) return result;
  // The second limit keeps the cast to the 32-bit length from overflowing, whatever maxBytes
  // allows.
  if (file->Size() > maxBytes || file->Size() > std::numeric_limits<std::int32_t>::max()) {
    result.problem = "too large";
    return result;
  }
  const auto size = static_cast<std::size_t>(file->Size());
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[size]);
  if (!bytes) {
    result.problem = "not enough memory";
    return result;
  }
  std::size_t done = 0;
  // Read may deliver less than asked, so each turn continues behind the bytes already stored.
  while (done < size) {
    const std::int64_t n = file->Read(bytes.get() + done, size - done, result.problem);
    if (n < 0) return result;
    if (n == 0) {
      result.problem = "shorter than its size";
      return result;
    }
    done += static_cast<std::size_t>(n);
  }
  result.bytes = std::move(bytes);
  result.length = static_cast<std::int32_t>(size);
  return result;
}

}  // namespace firmware
