#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class RenderTarget;

// Lines of text in the top-left corner of the screen, drawn over the
// finished picture through the engine's own pass, material and drawable
// with the built-in font. Needs the engine started.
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
  struct Nodes;
  std::unique_ptr<Nodes> nodes_;
  std::vector<std::string> lines_;
  std::vector<bool> isError_;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
};
