// The doctor's readings of the texts it finds on a machine, as plain functions of the text: the process
// table's status, command line and descriptor information, the user and group files, the udev database's
// entries and rule lines, and the console's list. Every text may come from another user or a planted copy,
// so each takes any bytes; the fuzz target (fuzz/doctor) feeds them such.
#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/doctor_facts.h"

namespace platform::doctor {

// Uid, Gid and Groups of /proc/<pid>/status (the effective ids).
Credentials ParseProcessStatus(std::string_view text);
// The name of uid in a user file (/etc/passwd); empty when it has none.
std::string UserOfUid(std::string_view passwd, unsigned uid);
std::vector<GroupEntry> ParseGroupFile(std::string_view text);

// A udev database entry's properties (E:) and its /dev/serial/by-id links (S:), as /dev paths.
void ParseUdevEntry(std::string_view text, std::map<std::string, std::string>& properties,
                    std::vector<std::string>& byIdLinks);

// The keys of one udev rule line; nothing for a comment or an empty line.
std::vector<RuleKey> ParseRuleLine(std::string_view line);
// The USB ids a rule line asks for, as four lower-case hexadecimal digits each: ENV{PRODUCT}=="1a86/7523/*"
// (hexadecimal without leading zeros), or ATTRS{idVendor}=="1a86" with ATTRS{idProduct}=="7523". Nothing
// when the line names no single vendor and product.
std::optional<std::pair<std::string, std::string>> ClaimedIds(const std::vector<RuleKey>& keys);

// The terminals of the console's list ("tty0 ttyS0").
std::set<std::string> ParseConsoleList(std::string_view text);

}  // namespace platform::doctor

namespace platform {

// The pseudo-terminal a multiplexer descriptor's information (/proc/<pid>/fdinfo/<fd>) names, -1 for none.
long TtyIndexOfFdInfo(std::string_view text);
// The program of a command line (/proc/<pid>/cmdline): its first word without the folder.
std::string ProgramOfCommandLine(std::string_view cmdline);

}  // namespace platform
