#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class OverlayQuad;
class RenderTarget;

// Lines of text in the top-left corner of the screen, drawn over the
// finished picture with the built-in font. Needs the engine started.
class StatusOverlay {
 public:
  StatusOverlay();
  ~StatusOverlay();
  StatusOverlay(const StatusOverlay&) = delete;
  StatusOverlay& operator=(const StatusOverlay&) = delete;

  // How many characters of a line fit across a screen this wide.
  static size_t CharactersThatFit(int screenWidth);
  // Lines marked as errors are drawn in red. Only changed text is uploaded.
  void SetLines(const std::vector<std::string>& lines, const std::vector<bool>& isError);
  void Draw(RenderTarget& screen);

 private:
  std::unique_ptr<OverlayQuad> quad_;
  std::vector<std::string> lines_;
  std::vector<bool> isError_;
};
