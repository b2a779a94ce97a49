/*
 * Paints lines of text into a canvas and shows it as an overlay quad in the screen's corner.
 * Setters only store their values and mark the painting stale; Draw repaints when it is stale or
 * when the number of lines that fit has changed, and otherwise draws the last picture again. The
 * scroll position is limited in Paint, where the room is known.
 */
#include "app/dev/StatusOverlay.h"

#include <algorithm>

#include "app/dev/Canvas.h"
#include "app/dev/OverlayQuad.h"
#include "app/dev/TypeFace.h"
#include "render/RenderTarget.h"

using namespace core;
using namespace render;

namespace app {

namespace {

constexpr int kMargin = 8;  // screen pixels from the corner
constexpr Canvas::Color kBackground = {0, 0, 0, 170};
constexpr Canvas::Color kTextColor = {255, 255, 255, 255};
// Blue comes first, as in the texels OverlayQuad takes, so this is a light red.
constexpr Canvas::Color kErrorColor = {110, 110, 255, 255};
constexpr Canvas::Color kMarkColor = {180, 180, 180, 255};

int PaddingOf(const TypeFace& face) { return std::max(2, face.CellWidth() / 2); }

// Cut to the count where a narrow window has no room for the words.
std::string MoreLines(const char* arrow, size_t count, size_t characters) {
  const std::string shortest = std::string(arrow) + " " + std::to_string(count);
  const std::string words = shortest + (count == 1 ? " more line" : " more lines") + " (mouse wheel)";
  // Counted in code points, as the arrow takes several bytes in UTF-8. "▲ 3 more lines (mouse
  // wheel)" needs 28 characters; with fewer, "▲ 3" is left.
  return CodePointsOf(words).size() <= characters ? words : shortest;
}

}  // namespace

StatusOverlay::StatusOverlay() : quad_(std::make_unique<OverlayQuad>()) {}

StatusOverlay::~StatusOverlay() = default;

void StatusOverlay::UseScreenHeight(int screenHeight) {
  const int lineHeight = TypeFace::LineHeightFor(screenHeight);
  // The typeface is made again only when the line height changes, and the text must then be
  // painted anew.
  if (face_ && face_->LineHeight() == lineHeight) return;
  face_ = std::make_unique<TypeFace>(lineHeight);
  stale_ = true;
}

size_t StatusOverlay::CharactersThatFit(int screenWidth, int screenHeight) {
  UseScreenHeight(screenHeight);
  // With cells 8 wide the padding is 4, so a screen 800 wide leaves 800 - 16 - 8 = 776 pixels, or
  // 97 characters. The result is at least 1, however narrow the screen.
  const int room = screenWidth - 2 * kMargin - 2 * PaddingOf(*face_);
  return room > 0 ? std::max<size_t>(1, static_cast<size_t>(room / face_->CellWidth())) : 1;
}

void StatusOverlay::SetLines(const std::vector<std::string>& lines, const std::vector<bool>& isError) {
  if (lines == lines_ && isError == isError_) return;
  lines_ = lines;
  isError_ = isError;
  stale_ = true;
}

void StatusOverlay::Scroll(int lines) {
  // Signed and wide, so scrolling back past the start gives a negative number to cut to 0 instead
  // of wrapping around. The far end is limited in Paint.
  const long long moved = static_cast<long long>(first_) + lines;
  first_ = static_cast<size_t>(std::max(0LL, moved));
  stale_ = true;
}

void StatusOverlay::Paint(size_t room, size_t characters) {
  // When the lines do not fit, a mark above and below says what is out of
  // sight; at least one line is always shown.
  size_t count = lines_.size(), first = 0;
  bool above = false, below = false;
  if (lines_.size() > room) {
    // Two rows are set aside for the marks. With 10 lines and room for 5, 3 are shown and first_
    // is at most 7; at first_ = 2 the marks say 2 above and 5 below.
    const size_t shown = room > 2 ? room - 2 : 1;
    first_ = std::min(first_, lines_.size() - shown);
    first = first_;
    count = shown;
    above = first > 0;
    below = first + count < lines_.size();
  } else {
    first_ = 0;
  }
  shown_.clear();
  std::vector<Canvas::Color> colors;
  if (above) {
    shown_.push_back(MoreLines("\u25B2", first, characters));
    colors.push_back(kMarkColor);
  }
  for (size_t l = first; l < first + count; ++l) {
    shown_.push_back(lines_[l]);
    // isError_ may be shorter than lines_; lines past its end count as plain text.
    colors.push_back(l < isError_.size() && isError_[l] ? kErrorColor : kTextColor);
  }
  if (below) {
    shown_.push_back(MoreLines("\u25BC", lines_.size() - first - count, characters));
    colors.push_back(kMarkColor);
  }
  size_t longest = 0;
  for (const std::string& line : shown_) longest = std::max(longest, CodePointsOf(line).size());
  const int padding = PaddingOf(*face_);
  const int width = static_cast<int>(longest) * face_->CellWidth() + 2 * padding;
  const int height = static_cast<int>(shown_.size()) * face_->LineHeight() + 2 * padding;
  Canvas canvas(width, height);
  canvas.Fill(0, 0, width, height, kBackground);
  for (size_t l = 0; l < shown_.size(); ++l) {
    canvas.Text(padding, padding + static_cast<int>(l) * face_->LineHeight(), shown_[l], colors[l], width - padding,
                *face_);
  }
  quad_->SetPicture(canvas.Texels(), width, height);
}

void StatusOverlay::Draw(RenderTarget& screen, int roomHeight) {
  if (lines_.empty()) return;
  UseScreenHeight(screen.Height());
  const int room = (roomHeight > 0 ? roomHeight : screen.Height()) - 2 * kMargin - 2 * PaddingOf(*face_);
  // At least one line, even where the margins and padding use up the whole height.
  const size_t lines = static_cast<size_t>(std::max(1, room / face_->LineHeight()));
  if (stale_ || lines != paintedRoom_) Paint(lines, CharactersThatFit(screen.Width(), screen.Height()));
  stale_ = false;
  paintedRoom_ = lines;
  quad_->Draw(screen, kMargin, kMargin);
}

}  // namespace app
