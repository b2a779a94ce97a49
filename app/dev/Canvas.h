#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

class TypeFace;

// A picture of our own painted on the CPU for an overlay: rectangles and
// text in the built-in typeface. Coordinates run from the top-left corner; the
// texels come out bottom row first, as textures take them.
class Canvas {
 public:
  // Blue, green, red, alpha: the byte order of the engine's RGBA8 textures.
  using Color = std::array<uint8_t, 4>;

  Canvas(int width, int height);

  // Covers the rectangle, cut to the canvas, with `color` at `opacity`;
  // alpha becomes the larger of the two.
  void Fill(int left, int top, int right, int bottom, const Color& color, float opacity = 1.0f);
  // UTF-8 text in `face` from `left`, the top of its line at `top`, one
  // character a cell; a cell that would cross `right` ends it.
  void Text(int left, int top, const std::string& text, const Color& color, int right, TypeFace& face);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const uint8_t* Texels() const { return texels_.data(); }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> texels_;
};

}  // namespace app
