// Pictures drawn at build time: a pixel canvas and the few vector shapes the pictures are made of. The same
// shapes are rasterised at every size and written as SVG, so every size is drawn, never scaled.
#pragma once
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace art {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 255;
};

Rgba Mix(Rgba x, Rgba y, double t);

// A rounded rectangle from (x0, y0) to (x1, y1); the radius is clamped to half the shorter side.
struct RoundRect {
  double x0, y0, x1, y1, radius;
  Rgba colour;
};

// A ring segment of the given stroke width, from fromDeg to toDeg counter-clockwise (0 = right, 90 = up).
struct Arc {
  double cx, cy, radius, width, fromDeg, toDeg;
  Rgba colour;
};

using Shape = std::variant<RoundRect, Arc>;
using Shapes = std::vector<Shape>;

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h)) {}
  int W() const { return w_; }
  int H() const { return h_; }
  Rgba& At(int x, int y) { return px_[static_cast<std::size_t>(y * w_ + x)]; }
  const Rgba& At(int x, int y) const { return px_[static_cast<std::size_t>(y * w_ + x)]; }
  void Fill(Rgba c);
  // Blends colour c over the pixel with coverage `cover` (0..1).
  void Blend(int x, int y, Rgba c, double cover = 1.0);
  void Draw(const RoundRect& s);
  void Draw(const Arc& s);
  void Draw(const Shapes& shapes);

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// The shapes as an SVG document of the given view box size (shapes in the same units).
std::string Svg(const Shapes& shapes, double size);

}  // namespace art
