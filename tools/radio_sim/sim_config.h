#pragma once
// What the simulated boot loader reports about itself, and the faults it can be told to make.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace radio_sim {

using IdentityBlock = std::array<std::uint8_t, 48>;
using Record16 = std::array<std::uint8_t, 16>;

// Where the answer to a record query comes from.
enum class RecordSource {
  kFixed,      // the configured 16 bytes
  kFromFlash,  // read from the flash at the time of the query, as the radio's firmware holds it
  kNoAnswer    // the query is ignored (boot identity only)
};

// Each fault fires once, at the Nth occurrence counted over the simulator's whole run (0 = off), so
// that an updater can fail once and then succeed on its next Write.
struct Faults {
  unsigned nakRecord = 0;      // the Nth data record is refused with NAK and not programmed
  unsigned silentAfter = 0;    // after N commands nothing is answered until the next wake-up
  unsigned badEnd = 0;         // the Nth end command (0x45) is answered with NAK instead of ACK
  unsigned shortId = 0;        // the Nth identification request gets only shortIdLength bytes
  unsigned shortIdLength = 40;
  unsigned strayBefore = 0;    // before the reply to the Nth command, strayCount bytes 0x00 go out
  unsigned strayCount = 3;
  unsigned dropAtRecord = 0;   // the line drops (pty master closed) when the Nth data record arrives
  unsigned refuseCheck = 0;    // the Nth area check is answered NAK, whatever the sums
  // The first erase command for block flipEraseAddress arrives with its address XORed with flipEraseMask,
  // as a bit error on the line would leave it; the loader erases (or refuses) what it then reads (0 = off).
  std::uint32_t flipEraseAddress = 0;
  std::uint32_t flipEraseMask = 0;
};

struct SimConfig {
  IdentityBlock identity{};
  RecordSource versionSource = RecordSource::kFixed;
  Record16 version{};
  RecordSource bootIdSource = RecordSource::kFromFlash;
  Record16 bootId{};
  std::uint16_t accessCode = 0;
  unsigned listenSpeed = 9600;  // the speed the loader hears the wake-up on
  unsigned eraseMs = 0;         // how long a block erase keeps the loader busy before its ACK
  Faults faults;
};

// Flash places the loader reads its answers from.
inline constexpr std::uint32_t kBootIdAddress = 0x003F20;
inline constexpr std::uint32_t kVersionAddress = 0x01FE30;

// The defaults: an 'E'-family radio holding the sample firmware's version, blank-flash boot identity.
SimConfig DefaultConfig();

// Identification block: model text (up to 8 characters) then 0xFF to byte 15, 0xFF in bytes 16 to 31,
// the serial (up to 12 characters, 0xFF-padded) in bytes 32 to 43 that feeds the link key, 0xFF after it.
IdentityBlock MakeIdentity(std::string_view model, std::string_view serial);
// A 16-byte record from text: the characters, then zero bytes.
Record16 TextRecord(std::string_view text);
// Hex text (spaces allowed) into bytes; false on a bad digit or a length other than out.size().
bool ParseHexBytes(std::string_view hex, std::uint8_t* out, std::size_t size);

// "ADDRESS:MASK" of the erase-address fault: ADDRESS a block the main session erases (0x004000 to 0x01FE00),
// MASK the bits of the two address bytes that arrive inverted (its low byte 0: that byte is never sent).
bool ParseFlipErase(std::string_view text, Faults& faults, std::string& error);

// The link key the loader derives from its own block and the seed it received; seed 0 means a plain
// link, whatever the block holds.
std::uint8_t DeriveKey(const IdentityBlock& identity, std::uint8_t seed);

}  // namespace radio_sim
