// Small builders of firmware texts and records for the firmware tests.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "firmware/file_extractor.h"

namespace firmware_test {

using Bytes = std::vector<std::uint8_t>;

// `count` bytes counting up from `first`.
Bytes Ramp(std::size_t count, std::uint8_t first = 0);

// An S-record line of the given type with a correct checksum (address of addressBytes bytes).
std::string SLine(char type, std::uint32_t address, const Bytes& data, int addressBytes = 3);
// An S2 line whose checksum byte is moved by `checksumDelta`.
std::string S2(std::uint32_t address, const Bytes& data, int checksumDelta = 0);
inline const std::string kS0 = "S0030000FC\n";
inline const std::string kS8 = "S804000000FB\n";

// An Intel HEX line with a correct checksum, moved by `checksumDelta`.
std::string HexLine(std::uint8_t type, std::uint16_t offset, const Bytes& data, int checksumDelta = 0);
inline const std::string kHexEnd = ":00000001FF\n";

// A parsed record as the reader yields it.
firmware::FirmwareRecord Record(std::int32_t address, const Bytes& data);

// The bytes a list of records writes, by address; later records overwrite earlier ones.
std::map<std::int32_t, std::uint8_t> Flatten(const firmware::RecordList& list);
Bytes DataOf(const firmware::FirmwareRecord& record);

// Names the cases of a parameter table by their `name` field.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return info.param.name;
  }
};

// Runs the reader over `text`; the records go to `list`.
int Parse(const std::string& text, firmware::RecordList& list, firmware::ImageNotices* notices = nullptr);

// Counts the notices a load gives, in place of the boxes a program would show.
struct CountedNotices final : firmware::ImageNotices {
  int unknownFile = 0;
  int invalidImage = 0;
  void UnknownFile() override { ++unknownFile; }
  void InvalidImage() override { ++invalidImage; }
};

}  // namespace firmware_test
