// The judgements behind the model check, the boot-identity comparison and the version question. The
// radio's bytes are data: they are copied into texts, never used as a format.
#pragma once
#include <cstdint>
#include <string>

namespace update {

inline constexpr int kRelaxedModelLevel = 2;  // m_hiddenLevel from which both families are accepted

// Whether the 16-byte model identity is one the image's family letter allows at this hidden level.
bool ModelAccepted(const std::uint8_t* identity16, char familyLetter, int hiddenLevel);
// The model texts ModelAccepted lets through, as an operator reads them ("PZR7190 " shows as "PZR7190").
std::string AcceptedModels(char familyLetter, int hiddenLevel);

// A complete boot-identity answer equals the image's when every byte matches and is below 0x80: a blank
// (0xFF) or unknown identity never counts as equal, so it always leads to the full update.
bool BootIdEqual(const std::uint8_t* answer16, const std::uint8_t* image16);

// The text of a version record: up to its first zero byte or its 16th byte, cut to 8 characters.
std::string RadioVersionText(const std::uint8_t* record16);
// The image version: up to 8 characters, fewer when a zero byte comes earlier.
std::string ImageVersionText(const char* version8);

// The three-line confirmation question; "No Data" stands for the radio's version when its first byte is 0xFF.
std::string VersionQuestion(const std::uint8_t* radioRecord16, const char* imageVersion8);

}  // namespace update
