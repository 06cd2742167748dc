// Draws the updater's pictures at build time: the splash picture (resource 165, a 438 x 270 Windows
// bitmap, 24 bits per pixel) and the application icon, as a PNG at each size asked for and as SVG, in the
// folder layout of an icon theme (<n>x<n>/apps/hlx520-updater.png, scalable/apps/hlx520-updater.svg).
// The splash keeps a light band around y = 107..150 for its two centred black lines and a light lower
// part for the small right-aligned lines.
//
//   hlx520-art <splash.bmp> <icon-folder> <size>...
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/art/encode.h"
#include "resources/art/icon.h"

namespace {

using namespace art;

// A 5 x 7 block font for the few capitals the pictures carry.
const std::array<std::uint8_t, 7>* Glyph(char ch) {
  struct G {
    char c;
    std::array<std::uint8_t, 7> rows;
  };
  static const G glyphs[] = {
      {'H', {17, 17, 17, 31, 17, 17, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
      {'-', {0, 0, 0, 31, 0, 0, 0}},       {'5', {31, 16, 30, 1, 1, 17, 14}},   {'2', {14, 17, 1, 2, 4, 8, 31}},
      {'0', {14, 17, 19, 21, 25, 17, 14}}, {'F', {31, 16, 16, 30, 16, 16, 16}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
      {'R', {30, 17, 17, 30, 20, 18, 17}}, {'M', {17, 27, 21, 21, 17, 17, 17}}, {'W', {17, 17, 17, 21, 21, 21, 10}},
      {'A', {14, 17, 17, 31, 17, 17, 17}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'U', {17, 17, 17, 17, 17, 17, 14}},
      {'P', {30, 17, 17, 30, 16, 16, 16}}, {'D', {30, 17, 17, 17, 17, 17, 30}}, {'T', {31, 4, 4, 4, 4, 4, 4}},
      {'S', {15, 16, 16, 14, 1, 1, 30}},   {'O', {14, 17, 17, 17, 17, 17, 14}}, {'N', {17, 25, 21, 19, 17, 17, 17}},
      {'V', {17, 17, 17, 17, 17, 10, 4}},  {'C', {14, 17, 16, 16, 16, 17, 14}}, {'.', {0, 0, 0, 0, 0, 12, 12}},
  };
  for (const G& g : glyphs)
    if (g.c == ch) return &g.rows;
  return nullptr;
}

// Text in the block font, `scale` pixels per dot, one dot between letters.
void BlockText(Canvas& c, const std::string& text, double x, double y, double scale, Rgba colour) {
  for (char ch : text) {
    if (const auto* rows = Glyph(ch))
      for (int r = 0; r < 7; ++r)
        for (int col = 0; col < 5; ++col)
          if ((*rows)[static_cast<std::size_t>(r)] & (1 << (4 - col)))
            c.Draw(RoundRect{x + col * scale, y + r * scale, x + (col + 1) * scale, y + (r + 1) * scale, 0, colour});
    x += 6 * scale;
  }
}

Canvas Splash() {
  Canvas c(438, 270);
  for (int y = 0; y < c.H(); ++y)
    for (int x = 0; x < c.W(); ++x) {
      Rgba p;
      if (y < 88)
        p = Mix(kNavy, kBlue, (x / 438.0) * 0.7 + (y / 88.0) * 0.3);
      else
        p = Mix(kPaper, kMist, (y - 88) / 182.0);
      c.At(x, y) = p;
    }
  // Radio waves behind the header's radio, and faint ones rising from the lower left corner.
  for (int i = 0; i < 3; ++i) c.Draw(Arc{52, 44, 24.0 + i * 10, 3, -55, 55, Mix(kBlue, kSky, 0.6 - i * 0.15)});
  for (int i = 0; i < 5; ++i) c.Draw(Arc{0, 270, 60.0 + i * 26, 2, 0, 90, Mix(kMist, kBlue, 0.10 - i * 0.015)});
  c.Draw(Radio(14, 10, 46, 70, kWhite, kOrange, kSky));
  BlockText(c, "HLX-520", 104, 16, 5, kWhite);
  BlockText(c, "FIRMWARE UPDATER", 106, 62, 2, kSky);
  // Accent lines: under the header and along the bottom.
  for (int x = 0; x < c.W(); ++x) {
    for (int y = 88; y < 91; ++y) c.At(x, y) = kOrange;
    for (int y = 264; y < 270; ++y) c.At(x, y) = Mix(kNavy, kBlue, x / 438.0);
  }
  return c;
}

// Each size in a theme folder of its own, and the sizes a Windows icon can hold (up to 256) together in
// hlx520-updater.ico.
bool WriteIcons(const std::filesystem::path& folder, char** sizes, int count) {
  std::error_code error;
  std::vector<IconImage> windowsIcon;
  for (int i = 0; i < count; ++i) {
    const int size = std::atoi(sizes[i]);
    if (size < 16 || size > 1024) return false;
    Canvas icon(size, size);
    icon.Fill(Rgba{0, 0, 0, 0});
    icon.Draw(IconShapes(size));
    const auto dir = folder / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::filesystem::create_directories(dir, error);
    std::vector<std::uint8_t> png = Png(icon);
    if (error || !WriteFile(dir / "hlx520-updater.png", png)) return false;
    if (size <= 256) windowsIcon.push_back(IconImage{size, std::move(png)});
  }
  std::filesystem::create_directories(folder, error);
  if (error || !WriteFile(folder / "hlx520-updater.ico", Ico(windowsIcon))) return false;
  const auto dir = folder / "scalable" / "apps";
  std::filesystem::create_directories(dir, error);
  const std::string svg = IconSvg();
  return !error && WriteFile(dir / "hlx520-updater.svg", std::vector<std::uint8_t>(svg.begin(), svg.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: hlx520-art <splash.bmp> <icon-folder> <size>...\n");
    return 2;
  }
  if (!WriteFile(argv[1], Bmp(Splash())) || !WriteIcons(argv[2], argv + 3, argc - 3)) {
    std::fprintf(stderr, "hlx520-art: cannot write the pictures\n");
    return 1;
  }
  return 0;
}
