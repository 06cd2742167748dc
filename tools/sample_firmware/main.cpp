// hlx520-sample-firmware: writes the sample firmware image that an updater carries when the build names no
// firmware of its own, or a test release with another version text. The image has data in all three flash
// areas, the model's identification block with the version text (E1.00.00 unless --version says) and a
// text boot identity, and holes where nothing is written.
//   hlx520-sample-firmware --srec FILE [--ihex FILE] [--binary FILE] [--version TEXT]
// The S-record text has an S0 header, S2 records of 32 data bytes and an S8 end, with CR LF line ends.
// The binary form covers 0x000000 to 0x01FFFF, 0xFF where the image has no data.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/hex_digit.h"
#include "firmware/image_layout.h"

namespace {

constexpr std::uint32_t kImageSize = 0x020000;
constexpr std::uint32_t kRecordBytes = 32;
constexpr char kDefaultVersion[] = "E1.00.00";
constexpr char kBootId[] = "HLX520-BOOT-0100";
static_assert(sizeof(kDefaultVersion) - 1 == firmware::kVersionLength);
static_assert(sizeof(kBootId) - 1 == firmware::kBootIdLength);

// Address ranges (start, end exclusive) that the image writes.
struct Range {
  std::uint32_t start, end;
};
constexpr Range kWritten[] = {
    {0x000400, 0x003000},  // low area: boot code
    {0x003F00, 0x003F80},  // low area: boot identity block
    {0x004000, 0x008000},  // middle area: tables
    {0x008000, 0x01F800},  // high area: application
    {0x01FE00, 0x01FE80},  // high area: identification block
};

struct Image {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kImageSize, 0xFF);
  std::vector<bool> written = std::vector<bool>(kImageSize, false);
};

// Deterministic code-like filler; never 0xFF, so no fill marker and no 0xFF 0x07 end mark appear by chance.
Image MakeImage(const std::string& version) {
  Image image;
  std::uint32_t state = 0x2545F491u;
  for (const Range& range : kWritten) {
    for (std::uint32_t a = range.start; a < range.end; ++a) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      image.bytes[a] = static_cast<std::uint8_t>(state % 0xFFu);
      image.written[a] = true;
    }
  }
  std::memcpy(&image.bytes[firmware::kBootIdAddress], kBootId, firmware::kBootIdLength);
  std::memcpy(&image.bytes[firmware::kIdentityAddress], firmware::kIdentityText, firmware::kIdentityLength);
  std::memset(&image.bytes[firmware::kIdentityAddress + firmware::kIdentityLength], 0x20,
              firmware::kVersionAddress - firmware::kIdentityAddress - firmware::kIdentityLength);
  std::memcpy(&image.bytes[firmware::kVersionAddress], version.data(), firmware::kVersionLength);
  return image;
}

void AppendHex(std::string& line, std::uint32_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i) line += common::HexDigitChar(static_cast<int>(value >> (4 * i)));
}

// Calls emit(address, length) for each run of written bytes, cut into records of kRecordBytes.
template <typename Emit>
void ForEachRecord(Emit emit) {
  for (const Range& range : kWritten) {
    for (std::uint32_t a = range.start; a < range.end; a += kRecordBytes) {
      emit(a, std::min(kRecordBytes, range.end - a));
    }
  }
}

// One S-record line: type, address of addressBytes bytes, data, checksum.
std::string SRecordLine(char type, int addressBytes, std::uint32_t address, const std::uint8_t* data,
                        std::uint32_t length) {
  std::string line = {'S', type};
  const std::uint32_t count = length + static_cast<std::uint32_t>(addressBytes) + 1;
  std::uint32_t sum = count;
  AppendHex(line, count, 2);
  AppendHex(line, address, addressBytes * 2);
  for (int i = 0; i < addressBytes; ++i) sum += (address >> (8 * i)) & 0xFFu;
  for (std::uint32_t i = 0; i < length; ++i) {
    AppendHex(line, data[i], 2);
    sum += data[i];
  }
  AppendHex(line, 0xFFu - (sum & 0xFFu), 2);
  return line + "\r\n";
}

std::string SRecordText(const Image& image, const std::string& version) {
  const std::string header = "HLX-520 SAMPLE " + version;
  std::string text = SRecordLine('0', 2, 0, reinterpret_cast<const std::uint8_t*>(header.data()),
                                 static_cast<std::uint32_t>(header.size()));
  ForEachRecord([&](std::uint32_t address, std::uint32_t length) {
    text += SRecordLine('2', 3, address, &image.bytes[address], length);
  });
  return text + SRecordLine('8', 3, 0, nullptr, 0);
}

std::string IntelHexText(const Image& image) {
  std::string text;
  std::uint32_t upper = 0xFFFFFFFFu;
  auto record = [&](std::uint32_t type, std::uint32_t offset, const std::uint8_t* data, std::uint32_t length) {
    std::string line = ":";
    std::uint32_t sum = length + (offset >> 8) + (offset & 0xFFu) + type;
    AppendHex(line, length, 2);
    AppendHex(line, offset, 4);
    AppendHex(line, type, 2);
    for (std::uint32_t i = 0; i < length; ++i) {
      AppendHex(line, data[i], 2);
      sum += data[i];
    }
    AppendHex(line, (0x100u - (sum & 0xFFu)) & 0xFFu, 2);
    text += line + "\r\n";
  };
  ForEachRecord([&](std::uint32_t address, std::uint32_t length) {
    if (address >> 16 != upper) {
      upper = address >> 16;
      const std::uint8_t base[2] = {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)};
      record(4, 0, base, 2);
    }
    record(0, address & 0xFFFFu, &image.bytes[address], length);
  });
  record(1, 0, nullptr, 0);
  return text;
}

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out.flush());
}

constexpr char kUsage[] =
    "usage: hlx520-sample-firmware --srec FILE [--ihex FILE] [--binary FILE] [--version TEXT]\n";
constexpr char kHelp[] =
    "Writes a firmware image for the HLX-520 that its updater accepts: data in the low, middle and high\n"
    "areas, the model's identification text at 0x01FE00, the version text at 0x01FE30 and a boot identity\n"
    "at 0x003F20. Builds embed it when they name no firmware; a release engineer makes a test release with it.\n"
    "\n"
    "  --srec FILE     the image as S-records (S0 header, S2 records of 32 bytes, S8 end, CR LF)\n"
    "  --ihex FILE     the same image as Intel HEX\n"
    "  --binary FILE   the same image as 128 KiB of flash, 0xFF where it has no data\n"
    "  --version TEXT  the version text, 8 printable characters (default E1.00.00); its first letter is\n"
    "                  the family, E or V\n"
    "  --help          this text\n"
    "\n"
    "Example, a test release E1.02.00:\n"
    "  hlx520-sample-firmware --version E1.02.00 --srec release-E1.02.00.mot\n";

bool PrintableVersion(const std::string& text) {
  return text.size() == firmware::kVersionLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

int main(int argc, char** argv) {
  std::string srec, ihex, binary, version = kDefaultVersion;
  bool usage = argc < 2;
  for (int i = 1; i < argc && !usage; i += 2) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    }
    std::string* target = arg == "--srec"      ? &srec
                          : arg == "--ihex"    ? &ihex
                          : arg == "--binary"  ? &binary
                          : arg == "--version" ? &version
                                               : nullptr;
    if (target == nullptr || i + 1 >= argc) {
      usage = true;
      break;
    }
    *target = argv[i + 1];
  }
  if (usage || srec.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!PrintableVersion(version)) {
    std::fprintf(stderr, "hlx520-sample-firmware: --version takes 8 printable characters, such as E1.02.00\n");
    return 2;
  }
  const Image image = MakeImage(version);
  const std::string srecText = SRecordText(image, version);
  bool ok = WriteFile(srec, srecText.data(), srecText.size());
  if (ok && !ihex.empty()) {
    const std::string hexText = IntelHexText(image);
    ok = WriteFile(ihex, hexText.data(), hexText.size());
  }
  if (ok && !binary.empty()) ok = WriteFile(binary, image.bytes.data(), image.bytes.size());
  if (!ok) {
    std::fprintf(stderr, "hlx520-sample-firmware: cannot write the output files\n");
    return 1;
  }
  return 0;
}
