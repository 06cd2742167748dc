// Fixed places of a firmware image for this radio.
#pragma once
#include <cstddef>
#include <cstdint>

namespace firmware {

// The model's identification text: 31 characters followed by a zero byte.
inline constexpr std::int32_t kIdentityAddress = 0x01FE00;
inline constexpr char kIdentityText[] = "ZR-7190      VORTANE LMR BI    ";
inline constexpr std::size_t kIdentityLength = 32;  // the text and its zero byte
static_assert(sizeof(kIdentityText) == kIdentityLength);

// The version text, 8 characters; its first character tells the firmware family.
inline constexpr std::int32_t kVersionAddress = 0x01FE30;
inline constexpr std::size_t kVersionLength = 8;

// The boot identity compared with the radio's own, 16 bytes, held by the record at kBootIdRecord.
inline constexpr std::int32_t kBootIdRecord = 0x003F00;
inline constexpr std::int32_t kBootIdAddress = 0x003F20;
inline constexpr std::size_t kBootIdLength = 16;

// The embedded firmware text: a resource of this type and id, scrambled.
inline constexpr const char* kFirmwareResourceType = "HEXFILE";
inline constexpr int kFirmwareResourceId = 168;

}  // namespace firmware
