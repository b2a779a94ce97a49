#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace render {
class RenderTarget;
}

namespace app {

class OverlayQuad;
class TypeFace;

// Lines of text in the top-left corner of the screen, drawn over the
// finished picture in the built-in typeface, sized to the screen. Lines
// that do not fit the room scroll with the mouse wheel, and marks say how
// many are out of sight. Needs the engine started.
class StatusOverlay {
 public:
  StatusOverlay();
  ~StatusOverlay();
  StatusOverlay(const StatusOverlay&) = delete;
  StatusOverlay& operator=(const StatusOverlay&) = delete;

  // How many characters of a line fit across a screen of this size.
  size_t CharactersThatFit(int screenWidth, int screenHeight);
  // Lines marked as errors are drawn in red. Only changed text is uploaded.
  void SetLines(const std::vector<std::string>& lines, const std::vector<bool>& isError);
  // Lines further on (down) by `lines`, back when negative.
  void Scroll(int lines);
  // In the top `roomHeight` pixels of the screen (all of it when 0).
  void Draw(render::RenderTarget& screen, int roomHeight = 0);
  // What the last Draw showed, marks included.
  const std::vector<std::string>& ShownLines() const { return shown_; }

 private:
  void UseScreenHeight(int screenHeight);
  void Paint(size_t room, size_t characters);

  std::unique_ptr<OverlayQuad> quad_;
  std::unique_ptr<TypeFace> face_;
  std::vector<std::string> lines_;
  std::vector<bool> isError_;
  std::vector<std::string> shown_;
  size_t first_ = 0;  // the first line in sight
  size_t paintedRoom_ = 0;
  bool stale_ = true;
};

}  // namespace app
