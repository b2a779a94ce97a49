#pragma once

#include <cstdint>
#include <memory>

namespace render {
class RenderTarget;
}

namespace app {

// A picture of our own drawn over the finished frame, one texel per screen
// pixel, through the engine's own pass, material and drawable. Needs the
// engine started.
class OverlayQuad {
 public:
  OverlayQuad();
  ~OverlayQuad();
  OverlayQuad(const OverlayQuad&) = delete;
  OverlayQuad& operator=(const OverlayQuad&) = delete;

  // RGBA8 texels in the engine's byte order (blue, green, red, alpha),
  // bottom row first.
  void SetPicture(const uint8_t* texels, int width, int height);
  // With its top-left corner `left` and `top` pixels from the screen's.
  void Draw(render::RenderTarget& screen, int left, int top);
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  struct Nodes;
  std::unique_ptr<Nodes> nodes_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace app
