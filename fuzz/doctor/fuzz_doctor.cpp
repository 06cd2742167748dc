// libFuzzer target: any bytes through the doctor's readings of a machine's texts (the process table's status,
// command line and descriptor information, the user and group files, the udev database's entries and rule
// lines, the console's list), then through its checks and both reports. The text report must hold no byte a
// terminal obeys, and the JSON report must be well-formed UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/doctor_parsers.h"
#include "shop/doctor/checks.h"

namespace {

// Well-formed UTF-8 as a JSON reader takes it: no overlong forms, surrogates or code points above U+10FFFF.
bool WellFormed(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = cp << 6 | (b & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

bool Obeyed(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1u << 16) return 0;
  using namespace platform::doctor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LinuxFacts facts;
  facts.root = "/fuzz";
  facts.credentials = ParseProcessStatus(text);
  facts.credentials.user = UserOfUid(text, facts.credentials.uid);
  facts.groups = ParseGroupFile(text);
  facts.brlttyRuns = size % 2 == 0;
  facts.modemManagerRuns = size % 3 == 0;
  LinuxPort port;
  // The port's own strings are slices of the input, as a device would give them.
  const std::size_t third = size / 3;
  port.path = "/dev/" + std::string(text.substr(0, third));
  port.kernelName = std::string(text.substr(0, third));
  port.node = {true, true, false, 188, 0, 0, 20, 0660};
  port.driver = "ftdi_sio";
  port.vendorId = "1a86";
  port.productId = "7523";
  port.usbManufacturer = std::string(text.substr(third, third));
  port.usbProduct = std::string(text.substr(2 * third));
  port.description = port.usbManufacturer + " " + port.usbProduct;
  port.usbBcd = size % 5 == 0 ? "" : "0264";
  port.pseudoTerminal = size % 7 == 0;
  port.holders.push_back({4711, platform::ProgramOfCommandLine(text)});
  if (platform::TtyIndexOfFdInfo(text) > 0) port.holders.clear();
  ParseUdevEntry(text, port.udevProperties, port.byIdLinks);
  for (const std::string& console : ParseConsoleList(text)) port.kernelConsole = port.kernelConsole || console == port.kernelName;
  for (std::size_t start = 0; start < size;) {
    const std::size_t end = std::min(text.find('\n', start), size);
    std::vector<RuleKey> keys = ParseRuleLine(text.substr(start, end - start));
    // Every line is taken as naming the port's ids, so that its other keys are judged.
    if (!keys.empty()) facts.brlttyClaims.push_back({"/fuzz/85-brltty.rules", "1a86", "7523", keys});
    if (const auto ids = ClaimedIds(keys); ids && (ids->first.size() != 4 || ids->second.size() != 4)) std::abort();
    start = end + 1;
  }
  facts.ports.push_back(port);
  facts.usbAdapters.push_back({"1-1", "1a86", "7523", port.description, port.usbManufacturer, port.usbProduct,
                               std::string(text.substr(0, third)), port.usbBcd, {"usbfs"}, false});
  const std::vector<shop::doctor::Line> lines = shop::doctor::CheckLinux(facts);
  if (Obeyed(shop::doctor::TextReport(lines))) std::abort();
  if (!WellFormed(shop::doctor::JsonReport(lines, "linux", facts.root))) std::abort();
  return 0;
}
