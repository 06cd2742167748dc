/*
 * Builds synthetic firmware images as S-record text and gives each dialog test a controlled
 * process to start in. ImageText assembles the records, EmbeddedImage scrambles that text and
 * registers it as the firmware resource, and the dialog loads it when Start creates the window.
 * Image, arguments and ports therefore have to be chosen before Start. The radio link, port pins,
 * environment and command line outlive a test, so the constructor sets them and the destructor
 * puts them back to neutral values.
 */
#include "tests/app/app_fixture.h"

#include <algorithm>
#include <cstdio>

#include "firmware/file_extractor.h"
#include "firmware/image_layout.h"
#include "link/radio_com.h"
#include "platform/port_map.h"
#include "resources/templates/resource_ids.h"

namespace app_test {
namespace {

constexpr int kPortCount = 20;

// The count byte covers three address bytes, the data and the checksum, hence size + 4: 32 data
// bytes give 0x24. More than 251 data bytes would not fit it.
std::string SLine(char type, std::uint32_t address, const Bytes& data) {
  const Bytes header = {static_cast<std::uint8_t>(data.size() + 4), static_cast<std::uint8_t>(address >> 16),
                        static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
  unsigned sum = 0;
  std::string line = std::string("S") + type;
  auto put = [&](std::uint8_t b) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += hex;
    sum += b;
  };
  for (std::uint8_t b : header) put(b);
  for (std::uint8_t b : data) put(b);
  // The checksum is the one's complement of the sum's low byte; the end record in ImageText sums
  // to 04 and so ends in FB.
  put(static_cast<std::uint8_t>(~sum & 0xFF));
  return line + "\n";
}

Bytes Ramp(std::size_t count, std::uint8_t first) {
  Bytes out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(first + i);
  return out;
}

}  // namespace

std::string ImageText(const ImageSpec& spec) {
  std::string text = "S0030000FC\n";
  if (spec.bootIdRecord) {
    // 0x3F00..0x3F7F; the boot identity sits at 0x3F20.
    for (std::uint32_t a = 0x3F00; a < 0x3F80; a += 32) {
      // The subtraction wraps for 0x3F00, but the cast keeps the low byte: 0x40 - 0x20 = 0x20, so
      // the ramp reaches bootIdFirst exactly at 0x3F20.
      const std::uint8_t first = static_cast<std::uint8_t>(spec.bootIdFirst + (a - 0x3F20));
      text += SLine('2', a, Ramp(32, first));
    }
  }
  text += SLine('2', 0x4000, Ramp(32, 0x10));
  text += SLine('2', 0x8000, Ramp(16, 0x80));
  if (spec.identity) {
    Bytes block(128, 0x20);
    std::copy_n(firmware::kIdentityText, firmware::kIdentityLength, block.begin());
    // At most 8 characters land at 0x1FE30; a shorter version is followed by the fill's spaces.
    std::copy_n(spec.version.begin(), std::min<std::size_t>(spec.version.size(), 8), block.begin() + 0x30);
    for (std::uint32_t a = 0; a < 128; a += 32)
      text += SLine('2', 0x1FE00 + a, Bytes(block.begin() + a, block.begin() + a + 32));
  }
  return text + "S804000000FB\n";
}

EmbeddedImage::EmbeddedImage(const std::string& text) : bytes_(text.begin(), text.end()) {
  // Descramble is given plain text here, which relies on it being its own inverse.
  firmware::CFileExtractor::Descramble(reinterpret_cast<char*>(bytes_.data()), static_cast<std::int32_t>(bytes_.size()));
  registration_.emplace(firmware::kFirmwareResourceType, firmware::kFirmwareResourceId,
                        res::ResourceBytes(bytes_.data(), bytes_.size()));
}

int IndexOf(const std::vector<std::string>& log, const std::string& line) {
  const auto it = std::find(log.begin(), log.end(), line);
  return it == log.end() ? -1 : static_cast<int>(it - log.begin());
}

int IndexOfPrefix(const std::vector<std::string>& log, const std::string& prefix) {
  const auto it = std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  return it == log.end() ? -1 : static_cast<int>(it - log.begin());
}

MainDialogTest::MainDialogTest() {
  backend_.SetFailureHandler([](const std::string& f) { ADD_FAILURE() << f; });
  backend_.SetBitmap(res::IDB_SPLASH, ui::CSize{438, 270});  // the drawn splash picture
  radio_link::TheLink().SetOpen(0);
  radio_link::TheLink().UseClock(clock_);
  for (int n = 1; n <= kPortCount; ++n) {
    platform::PinPort(n, "/nonexistent/hlx520-app-test-com" + std::to_string(n));
    SetEnvironmentPin(n, "");
  }
  ui::SetCommandLine({"hlx520-updater"});
  UseImage(ImageSpec{});
}

MainDialogTest::~MainDialogTest() {
  // The dialog has to go by hand: declared before use_ and clock_, it would otherwise be destroyed
  // after them.
  dlg_.reset();
  radio_link::TheLink().SetOpen(0);
  radio_link::TheLink().UseClock(platform::RealClock());
  for (int n = 1; n <= kPortCount; ++n) {
    platform::PinPort(n, "");
    SetEnvironmentPin(n, "");
  }
  ui::SetCommandLine({});
}

void MainDialogTest::UseImage(std::optional<ImageSpec> spec) {
  // Both are cleared first, so the old registration is gone before a new one is made.
  image_.reset();
  noImage_.reset();
  if (spec) image_.emplace(ImageText(*spec));
  else noImage_.emplace(firmware::kFirmwareResourceType, firmware::kFirmwareResourceId);
}

void MainDialogTest::SetArguments(std::vector<std::string> args) {
  args.insert(args.begin(), "hlx520-updater");
  ui::SetCommandLine(std::move(args));
}

std::string MainDialogTest::AddPort(int n) {
  const std::string path = ports_.Take();
  // The environment pin names the port the way an operator would; the in-process pin would override it.
  platform::PinPort(n, "");
  SetEnvironmentPin(n, path);
  return path;
}

void MainDialogTest::Start() {
  dlg_ = std::make_unique<CZR7081_UpdaterDlg>();
  ASSERT_TRUE(dlg_->Create());
}

}  // namespace app_test
