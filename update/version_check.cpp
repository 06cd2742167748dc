/*
 * Judges a radio's identity bytes against an image and words the version texts for the operator.
 * The model test and the list of accepted models walk one table through one family rule, so the
 * list names just what the test lets through. No state is kept between calls, and a radio record
 * must have 16 readable bytes.
 */
#include "update/version_check.h"

#include <algorithm>
#include <cstring>

namespace update {
namespace {
constexpr std::size_t kIdentitySize = 16;
constexpr std::size_t kVersionChars = 8;

// Eight characters of text followed by eight 0xFF bytes.
struct ModelIdentity {
  const char* text;
  bool Matches(const std::uint8_t* identity16) const {
    if (std::memcmp(identity16, text, kVersionChars) != 0) return false;
    return std::all_of(identity16 + kVersionChars, identity16 + kIdentitySize, [](std::uint8_t b) { return b == 0xFF; });
  }
};
constexpr ModelIdentity kPlain{"PZR7190 "};
constexpr ModelIdentity kFamilyD{"PZR7190D"};
constexpr ModelIdentity kFamilyE{"PZR7190E"};
constexpr const ModelIdentity* kIdentities[] = {&kPlain, &kFamilyD, &kFamilyE};

// Whether the family letter allows an identity at this hidden level.
bool Allowed(const ModelIdentity& identity, char familyLetter, int hiddenLevel) {
  if (hiddenLevel >= kRelaxedModelLevel) return true;
  // Below the relaxed level, 'E' takes kFamilyE alone, and any other letter takes kPlain and
  // kFamilyD. Addresses are compared, so callers must pass the table's own object, never a copy.
  return (familyLetter == 'E') == (&identity == &kFamilyE);
}

std::string TextUpTo(const char* bytes, std::size_t limit, std::size_t cut) {
  // The search stops at limit, so the bytes need no terminator: with limit 16 and cut 8, a zero at
  // index 5 gives 5 characters, and no zero gives 8.
  const std::size_t length = static_cast<std::size_t>(std::find(bytes, bytes + limit, '\0') - bytes);
  return std::string(bytes, std::min(length, cut));
}
}  // namespace

bool ModelAccepted(const std::uint8_t* identity16, char familyLetter, int hiddenLevel) {
  return std::any_of(std::begin(kIdentities), std::end(kIdentities), [&](const ModelIdentity* identity) {
    return identity->Matches(identity16) && Allowed(*identity, familyLetter, hiddenLevel);
  });
}

std::string AcceptedModels(char familyLetter, int hiddenLevel) {
  std::string list;
  for (const ModelIdentity* identity : kIdentities) {
    if (!Allowed(*identity, familyLetter, hiddenLevel)) continue;
    // Trims a copy, since Matches needs the table's trailing space to compare all eight
    // characters.
    std::string text(identity->text);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    list += (list.empty() ? "" : ", ") + text;
  }
  return list;
}

bool BootIdEqual(const std::uint8_t* answer16, const std::uint8_t* image16) {
  for (std::size_t i = 0; i < kIdentitySize; ++i) {
    if (answer16[i] >= 0x80 || answer16[i] != image16[i]) return false;
  }
  return true;
}

std::string RadioVersionText(const std::uint8_t* record16) {
  return TextUpTo(reinterpret_cast<const char*>(record16), kIdentitySize, kVersionChars);
}

std::string ImageVersionText(const char* version8) { return TextUpTo(version8, kVersionChars, kVersionChars); }

std::string VersionQuestion(const std::uint8_t* radioRecord16, const char* imageVersion8) {
  static constexpr const char* kRequest = " Please confirm the version change: ";
  static constexpr const char* kQuestion = "Do you want to continue?";
  const std::string image = ImageVersionText(imageVersion8);
  // The first byte alone decides here; the rest of the record is not examined for blankness.
  std::string change = radioRecord16[0] == 0xFF ? std::string("No Data") + " -> Ver. " + image
                                                : " Ver. " + RadioVersionText(radioRecord16) + " -> Ver. " + image;
  return std::string(kRequest) + "\n" + change + "\n" + kQuestion;
}

}  // namespace update
