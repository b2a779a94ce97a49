/*
 * Blends rectangles and glyphs into a buffer of four bytes a texel. Callers count rows from the
 * top and the buffer from the bottom, so Fill and Text both turn y over when they address a texel,
 * after cutting to the canvas. Colour moves towards the new one by the opacity, while alpha takes
 * the larger value and so never drops.
 */
#include "app/dev/Canvas.h"

#include <algorithm>

#include "app/dev/TypeFace.h"

namespace app {

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), texels_(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4) {}

void Canvas::Fill(int left, int top, int right, int bottom, const Color& color, float opacity) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      // On a canvas 10 high, y 0 is row 9 of the buffer and y 9 is row 0.
      uint8_t* texel = &texels_[(static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4];
      for (int c = 0; c < 3; ++c) texel[c] = static_cast<uint8_t>(texel[c] + (color[c] - texel[c]) * opacity);
      texel[3] = std::max(texel[3], color[3]);
    }
  }
}

void Canvas::Text(int left, int top, const std::string& text, const Color& color, int right, TypeFace& face) {
  int x0 = left;
  for (char32_t character : CodePointsOf(text)) {
    // A cell that ends exactly at `right` is still drawn.
    if (x0 + face.CellWidth() > right) return;
    const TypeFace::Glyph& glyph = face.GlyphOf(character);
    for (int row = 0; row < glyph.height; ++row) {
      const int y = top + glyph.top + row;
      if (y < 0 || y >= height_) continue;
      for (int column = 0; column < glyph.width; ++column) {
        const int x = x0 + glyph.left + column;
        const uint8_t coverage = glyph.coverage[static_cast<size_t>(row) * glyph.width + column];
        if (coverage == 0 || x < 0 || x >= width_) continue;
        uint8_t* texel = &texels_[(static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4];
        const float opacity = coverage / 255.0f;
        for (int c = 0; c < 3; ++c) texel[c] = static_cast<uint8_t>(texel[c] + (color[c] - texel[c]) * opacity);
        // Alpha is scaled by the coverage, so a glyph's soft edge stays soft: 255 at coverage 51
        // gives 51.
        texel[3] = std::max(texel[3], static_cast<uint8_t>(color[3] * opacity));
      }
    }
    x0 += face.CellWidth();
  }
}

}  // namespace app
