/*
 * Builds window titles from a fixed eight-byte version field: VersionText cuts out the text,
 * Compose wraps it, and an invalid image gets a fixed text without its field being read.
 */
#include "firmware/image_title.h"

#include <cstring>

namespace firmware {
namespace {

constexpr const char* kInvalidFirm = "Invalid Firm";

std::string Compose(const std::string& tag, const std::string& version) {
  return "HLX-520_" + tag + "Updater(" + version + ")";
}

}  // namespace

std::string VersionText(const char (&version)[8]) {
  // A full field has no terminator, so the search stops after 8 bytes.
  const void* zero = std::memchr(version, '\0', sizeof version);
  const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - version) : sizeof version;
  return std::string(version, length);
}

std::string StartupTitle(bool valid, const char (&version)[8]) {
  if (!valid) return Compose("", kInvalidFirm);
  const std::string text = VersionText(version);
  // "E1.05.00" becomes "E1.05"; the size test also keeps compare from throwing on texts under 5
  // characters.
  const bool shortened = text.size() == 8 && text.compare(5, 3, ".00") == 0;
  std::string tag;
  if (!text.empty() && text[0] == 'E') tag = "Z_R_";
  if (!text.empty() && text[0] == 'V') tag = "V_H_";
  return Compose(tag, shortened ? text.substr(0, 5) : text);
}

std::string SettingsTitle(bool valid, const char (&version)[8]) {
  return Compose("", valid ? VersionText(version) : std::string(kInvalidFirm));
}

}  // namespace firmware
