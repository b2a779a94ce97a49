/*
 * Paints lines of text into one picture on the CPU and hands it to an OverlayQuad, which draws it
 * over the screen. SetLines does the costly work and only when the text or its error marks change;
 * Draw shows the last picture again. Lines are neither wrapped nor cut here, so the caller keeps
 * them within CharactersThatFit.
 */
#include "app/StatusOverlay.h"

#include <algorithm>
#include <cstring>

#include "app/OverlayQuad.h"
#include "core/Font.h"

namespace {

constexpr int kScale = 2;        // texels per font pixel, drawn one texel per screen pixel
constexpr int kPadding = 4;      // texels around the text
constexpr int kLineSpacing = 3;  // font pixels between lines
constexpr int kMargin = 8;       // screen pixels from the corner
// Blue, green, red, alpha: the byte order of the engine's RGBA8 textures.
constexpr uint8_t kBackground[4] = {0, 0, 0, 170};
constexpr uint8_t kTextColor[4] = {255, 255, 255, 255};
constexpr uint8_t kErrorColor[4] = {110, 110, 255, 255};

}  // namespace

StatusOverlay::StatusOverlay() : quad_(std::make_unique<OverlayQuad>()) {}

StatusOverlay::~StatusOverlay() = default;

size_t StatusOverlay::CharactersThatFit(int screenWidth) {
  // The margin and the padding are taken off on both sides: a screen 1024 wide leaves 1024 - 16 -
  // 8 = 1000 pixels for glyphs.
  const int room = screenWidth - 2 * kMargin - 2 * kPadding;
  return room > 0 ? static_cast<size_t>(room / (font::kAdvance * kScale)) : 1;
}

void StatusOverlay::SetLines(const std::vector<std::string>& lines, const std::vector<bool>& isError) {
  if (lines == lines_ && isError == isError_) return;
  lines_ = lines;
  isError_ = isError;
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const int lineHeight = (font::kGlyphHeight + kLineSpacing) * kScale;
  const int width = static_cast<int>(longest) * font::kAdvance * kScale + 2 * kPadding;
  const int height = static_cast<int>(lines.size()) * lineHeight + 2 * kPadding;
  std::unique_ptr<uint8_t[]> pixels(new uint8_t[static_cast<size_t>(width) * height * 4]);
  for (int i = 0; i < width * height; ++i) std::memcpy(&pixels[i * 4], kBackground, 4);
  for (size_t l = 0; l < lines.size(); ++l) {
    // A line without an entry in isError counts as ordinary text.
    const uint8_t* color = l < isError.size() && isError[l] ? kErrorColor : kTextColor;
    // Rows run bottom up in the texture; the first line goes on top.
    const int top = height - kPadding - static_cast<int>(l) * lineHeight;
    for (size_t c = 0; c < lines[l].size(); ++c) {
      const uint8_t* rows = font::Glyph(lines[l][c]);
      // A character without a glyph still takes up its cell, because x is worked out from its
      // index.
      if (!rows) continue;
      for (int row = 0; row < font::kGlyphHeight; ++row) {
        for (int column = 0; column < font::kGlyphWidth; ++column) {
          if (!(rows[row] & (0x10 >> column))) continue;
          // One font pixel becomes a 2 by 2 block: s from 0 to 3 gives the offsets (0,0), (1,0),
          // (0,1) and (1,1). For row 0 of the first line y is height - 6 and height - 5, just
          // below the four rows of padding.
          for (int s = 0; s < kScale * kScale; ++s) {
            int x = kPadding + (static_cast<int>(c) * font::kAdvance + column) * kScale + s % kScale;
            int y = top - (row + 1) * kScale + s / kScale;
            std::memcpy(&pixels[(static_cast<size_t>(y) * width + x) * 4], color, 4);
          }
        }
      }
    }
  }
  quad_->SetPicture(pixels.get(), width, height);
}

void StatusOverlay::Draw(RenderTarget& screen) {
  if (!lines_.empty()) quad_->Draw(screen, kMargin, kMargin);
}
