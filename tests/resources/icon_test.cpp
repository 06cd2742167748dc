// The icon drawn at every size the package installs must still read as the radio: a solid display and a
// keypad whose rows stay apart, inside a picture with transparent corners. Blurred features at small
// sizes (a design scaled below the pixel grid) fail here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "resources/art/icon.h"

namespace {

using art::Canvas;
using art::Rgba;

const int kSizes[] = {HLX520_ICON_SIZES};

bool Solid(const Rgba& p, Rgba c) {
  return p.a >= 254.5 && std::abs(p.r - c.r) < 1 && std::abs(p.g - c.g) < 1 && std::abs(p.b - c.b) < 1;
}

int SolidInRow(const Canvas& c, int y, Rgba colour) {
  int n = 0;
  for (int x = 0; x < c.W(); ++x) n += Solid(c.At(x, y), colour);
  return n;
}

Canvas Draw(int size) {
  Canvas c(size, size);
  c.Fill(Rgba{0, 0, 0, 0});
  c.Draw(art::IconShapes(size));
  return c;
}

class IconTest : public ::testing::TestWithParam<int> {};

TEST_P(IconTest, CornersAreTransparentAndTheMiddleOpaque) {
  const int n = GetParam();
  const Canvas c = Draw(n);
  for (auto [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}}) EXPECT_LT(c.At(x, y).a, 1) << x << "," << y;
  EXPECT_GE(c.At(n / 2, n / 2).a, 254.5);
}

TEST_P(IconTest, DisplayIsSolidAndKeypadRowsStayApart) {
  const Canvas c = Draw(GetParam());
  // The display: at least two rows of four solid pixels.
  int displayRows = 0, displayBottom = -1;
  for (int y = 0; y < c.H(); ++y)
    if (SolidInRow(c, y, art::kOrange) >= 4) ++displayRows, displayBottom = y;
  EXPECT_GE(displayRows, 2);
  // Below it, key rows: runs of rows with solid key pixels, separated by rows without.
  int keyRows = 0;
  bool inRow = false;
  for (int y = displayBottom + 1; y < c.H(); ++y) {
    const bool keys = SolidInRow(c, y, art::kSky) >= 2;
    keyRows += keys && !inRow;
    inRow = keys;
  }
  EXPECT_GE(keyRows, 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<int>& p) { return "Px" + std::to_string(p.param); });

}  // namespace
