// The service log's file as the operating system keeps it: a record appended whole (one write call under
// an exclusive lock, then synced) so that writers never interleave, and who and where a record was made.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shop::log {

// How a writer stands to the file: its own in a log folder (<host>.<user>.jsonl), which it creates itself
// and takes nothing else for, or one file that every writer appends to (--log FILE).
enum class FileUse { kOwn, kShared };

// The text to append, made under the lock from the file's last bytes (see ChainedLine): the tail, and
// whether it is the whole file; no tail when the file may not be read. Nothing asks for the whole file.
using Compose = std::function<std::optional<std::string>(std::optional<std::string_view> tail, bool fromStart)>;

// Creates the folders and the file as needed and appends what compose makes. False with the reason in error
// ("cannot open the service log PATH: a symbolic link"); the radio's write stands whatever it says.
bool AppendComposed(const std::string& path, FileUse use, const Compose& compose, std::string& error);
// The same for a line as it is, in a file that every writer appends to.
bool AppendRecord(const std::string& path, const std::string& line, std::string& error);

std::string HostName();
std::string UserName();
// Now in UTC as the records write it (2026-12-16T14:05:40Z), and its month (2026-12).
std::string UtcNow();
std::string UtcMonth();

}  // namespace shop::log
