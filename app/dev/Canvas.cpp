/*
 * Paints rectangles and glyphs straight into a texel buffer that starts out fully transparent.
 * Text draws every set font pixel through Fill, which does the clipping and turns top-down
 * coordinates into bottom-up rows.
 */
#include "app/dev/Canvas.h"

#include <algorithm>

#include "core/Font.h"

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), texels_(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4) {}

void Canvas::Fill(int left, int top, int right, int bottom, const Color& color, float opacity) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  // `right` and `bottom` are exclusive, and a rectangle wholly outside the canvas leaves nothing
  // to loop over.
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      uint8_t* texel = &texels_[(static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4];
      // Colour moves towards the new one by `opacity`, from 0 to 1: 100 covered with 200 at 0.5
      // gives 150. Alpha ignores `opacity`.
      for (int c = 0; c < 3; ++c) texel[c] = static_cast<uint8_t>(texel[c] + (color[c] - texel[c]) * opacity);
      texel[3] = std::max(texel[3], color[3]);
    }
  }
}

void Canvas::Text(int left, int top, const std::string& text, const Color& color, int right, int scale) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int x0 = left + static_cast<int>(i) * font::kAdvance * scale;
    // A glyph ending exactly at `right` is still drawn.
    if (x0 + font::kGlyphWidth * scale > right) return;
    const uint8_t* rows = font::Glyph(text[i]);
    if (!rows) continue;
    for (int row = 0; row < font::kGlyphHeight; ++row) {
      for (int column = 0; column < font::kGlyphWidth; ++column) {
        if (!(rows[row] & (0x10 >> column))) continue;
        const int x = x0 + column * scale, y = top + row * scale;
        Fill(x, y, x + scale, y + scale, color);
      }
    }
  }
}
