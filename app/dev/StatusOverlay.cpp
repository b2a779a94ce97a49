/*
 * Paints lines of text into a canvas as large as they need and hands it to a quad, which keeps it
 * between frames. SetLines does the painting and Draw only places the result, so unchanged text
 * costs one comparison a frame.
 */
#include "app/dev/StatusOverlay.h"

#include <algorithm>

#include "app/dev/Canvas.h"
#include "app/dev/OverlayQuad.h"
#include "core/Font.h"

namespace {

constexpr int kScale = 2;        // texels per font pixel, drawn one texel per screen pixel
constexpr int kPadding = 4;      // texels around the text
constexpr int kLineSpacing = 3;  // font pixels between lines
constexpr int kMargin = 8;       // screen pixels from the corner
// Blue, green, red, alpha, so kErrorColor is a light red.
constexpr Canvas::Color kBackground = {0, 0, 0, 170};
constexpr Canvas::Color kTextColor = {255, 255, 255, 255};
constexpr Canvas::Color kErrorColor = {110, 110, 255, 255};

}  // namespace

StatusOverlay::StatusOverlay() : quad_(std::make_unique<OverlayQuad>()) {}

StatusOverlay::~StatusOverlay() = default;

// Margins and padding take 24 pixels; a screen no wider than that gives 1.
size_t StatusOverlay::CharactersThatFit(int screenWidth) {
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
  Canvas canvas(width, height);
  canvas.Fill(0, 0, width, height, kBackground);
  for (size_t l = 0; l < lines.size(); ++l) {
    // `isError` may be shorter than `lines`; a line past its end counts as plain text.
    const Canvas::Color& color = l < isError.size() && isError[l] ? kErrorColor : kTextColor;
    canvas.Text(kPadding, kPadding + static_cast<int>(l) * lineHeight, lines[l], color, width, kScale);
  }
  quad_->SetPicture(canvas.Texels(), width, height);
}

void StatusOverlay::Draw(RenderTarget& screen) {
  // With no lines the quad still holds a picture, which must not be shown.
  if (!lines_.empty()) quad_->Draw(screen, kMargin, kMargin);
}
