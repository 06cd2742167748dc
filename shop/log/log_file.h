// The service log's file as the operating system keeps it: a record appended whole (one write call under
// an exclusive lock, then synced) so that writers on one machine or a shared folder never interleave, and
// who and where a record was made.
#pragma once
#include <string>

namespace shop::log {

// Creates the folders and the file as needed and appends line. False with the reason in error.
bool AppendRecord(const std::string& path, const std::string& line, std::string& error);

std::string HostName();
std::string UserName();
// Now in UTC as the records write it (2026-12-16T14:05:40Z), and its month (2026-12).
std::string UtcNow();
std::string UtcMonth();

}  // namespace shop::log
