// The Windows reading of an FTDI adapter's latency timer, on the values the registry would hand over: the
// adapter's key from its instance id, the timer and the port name from their raw values, the adapter that
// Windows named the port, and the advice above 2 ms.
#include <gtest/gtest.h>

#include "platform/ftdi_latency.h"

namespace {

using platform::RegistryValue;

// The bytes go in lowest first, as a DWORD lies in the registry: Dword(0x01000010) becomes 10 00
// 00 01. A parser that took the first byte alone would see 16 there, which is why that value is
// among the refused ones.
RegistryValue Dword(std::uint32_t v) {
  return {platform::kRegDword,
          {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
           static_cast<std::uint8_t>(v >> 24)}};
}

// Registry text is UTF-16 with the low byte first, so each ASCII character becomes itself and a
// zero: "COM3" is 8 bytes, or 10 with its two-byte terminator. Pass false for a value stored
// without one.
RegistryValue Text(std::string_view text, bool terminated = true) {
  RegistryValue value{platform::kRegSz, {}};
  for (const char c : text) value.data.insert(value.data.end(), {static_cast<std::uint8_t>(c), 0});
  if (terminated) value.data.insert(value.data.end(), {0, 0});
  return value;
}

TEST(FtdiLatency, ParametersKeyOfAnFtdiInstanceOnly) {
  EXPECT_EQ(platform::FtdiParametersKey("FTDIBUS\\VID_0403+PID_6001+A10KXYZA\\0000"),
            "SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS\\VID_0403+PID_6001+A10KXYZA\\0000\\Device Parameters");
  EXPECT_TRUE(platform::FtdiParametersKey("ftdibus\\VID_0403+PID_6015+DK0AB1CD\\0000")) << "ids are not case-bound";
  // Each id breaks the shape in one place: another bus, nothing after the bus, no instance part,
  // an empty middle part, an empty last part, one part too many, and no text at all.
  for (const char* other : {"USB\\VID_10C4&PID_EA60\\0001", "FTDIBUS\\", "FTDIBUS\\VID_0403+PID_6001+A1",
                            "FTDIBUS\\\\0000", "FTDIBUS\\VID_0403+PID_6001+A1\\", "FTDIBUS\\a\\b\\c", ""}) {
    EXPECT_FALSE(platform::FtdiParametersKey(other)) << other;
  }
}

TEST(FtdiLatency, TimerIsADwordInTheChipsRange) {
  struct Case {
    RegistryValue value;
    std::optional<unsigned> ms;
  };
  const Case cases[] = {
      {Dword(16), 16u},
      {Dword(1), 1u},
      {Dword(255), 255u},
      {Dword(0), std::nullopt},
      {Dword(256), std::nullopt},
      {Dword(0x01000010), std::nullopt},              // a high byte set: not read as 16
      {{platform::kRegDword, {16, 0, 0}}, std::nullopt},  // short
      {Text("16"), std::nullopt},                     // wrong type
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ParseLatencyTimer(c.value), c.ms);
}

TEST(FtdiLatency, PortNameWithOrWithoutItsZero) {
  EXPECT_EQ(platform::ParseRegistryText(Text("COM3")), "COM3");
  EXPECT_EQ(platform::ParseRegistryText(Text("COM12", false)), "COM12");
  EXPECT_FALSE(platform::ParseRegistryText({platform::kRegSz, {'C', 0, 'O'}})) << "half a character";
  // These two bytes are the single character U+044F. Its low byte alone is the letter O, so a
  // reader that dropped the high byte would return a false name.
  EXPECT_FALSE(platform::ParseRegistryText({platform::kRegSz, {0x4F, 0x04}})) << "not ASCII";
  // Four bytes are an even length, so the length check of the half-character case cannot refuse
  // this one; the type has to count.
  EXPECT_FALSE(platform::ParseRegistryText(Dword(3)));
}

TEST(FtdiLatency, TheAdapterWindowsNamedThePort) {
  const std::vector<platform::FtdiParameters> adapters = {
      {"K1", Text("COM3"), Dword(16)},
      {"K2", Text("COM4"), Dword(1)},
      {"K3", Text("COM5"), Text("oops")},
  };
  // Asked in lower case on purpose: K1 stores "COM3", and the match must not depend on case.
  const auto com3 = platform::FindFtdiLatency(adapters, "com3");
  ASSERT_TRUE(com3);
  EXPECT_EQ(com3->key, "K1");
  EXPECT_EQ(com3->ms, 16u);
  EXPECT_EQ(platform::FindFtdiLatency(adapters, "COM4")->ms, 1u);
  EXPECT_FALSE(platform::FindFtdiLatency(adapters, "COM5")) << "a timer that cannot be read";
  EXPECT_FALSE(platform::FindFtdiLatency(adapters, "COM1")) << "no FTDI adapter";
  // "COM33" begins with "COM3", so a comparison by prefix would wrongly answer with K1.
  EXPECT_FALSE(platform::FindFtdiLatency(adapters, "COM33"));
}

TEST(FtdiLatency, AdviceAbove2Ms) {
  EXPECT_EQ(platform::LatencyAdvice("COM3", {"K", 1}), "");
  // 2 ms is the last value without advice; the limit itself is still accepted.
  EXPECT_EQ(platform::LatencyAdvice("COM3", {"K", 2}), "");
  // The adapter's key is put into the text behind HKEY_LOCAL_MACHINE, so it must be held without
  // the name of the root.
  EXPECT_EQ(platform::LatencyAdvice("COM3", {"SYSTEM\\X\\Device Parameters", 16}),
            "COM3: the USB adapter holds each answer up to 16 ms (its latency timer), which slows the Write; set it "
            "to 1 ms in the Device Manager (the port's Properties, Port Settings, Advanced, Latency Timer) or as "
            "LatencyTimer under HKEY_LOCAL_MACHINE\\SYSTEM\\X\\Device Parameters, then plug the adapter in again");
}

}  // namespace
