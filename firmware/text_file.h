// Reading a designer's firmware file whole. Only a regular file is read: a pipe, a device or a directory
// could block the reader for ever or hand it endless bytes, so it is refused before it is read.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace firmware {

// Reads the file at `path` into `buffer` and `length`; a file larger than maxBytes is refused before
// anything is read. On failure they are left as they were and `problem` says why in a few words ("not a
// regular file", "too large", the system's text for an open error).
bool ReadRegularFile(const std::string& path, std::int64_t maxBytes, std::unique_ptr<char[]>& buffer,
                     std::int32_t& length, std::string& problem);

}  // namespace firmware
