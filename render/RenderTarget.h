#pragma once

#include <cstdint>

#include "core/Math.h"

namespace render {

class Texture;
struct GlobalUniforms;

// Every framebuffer a frame draws into: the multisampled G-buffer, the
// depth-of-field target, the secondary copy, the shadow map and two
// ping-pong targets for blurring, plus the output (the window).
class RenderTarget {
 public:
  static constexpr int32_t kShadowMapSize = 2048;

  // `samples` a pixel in the G-buffer: anti-aliased edges, averaged where
  // the post-processing reads it.
  explicit RenderTarget(core::Vec2 size, int32_t samples = 1);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;
  // Makes every target that follows the window's size anew at `size`; the
  // shadow map keeps its own.
  void Resize(core::Vec2 size);
  // Whether every framebuffer of the target could be made: a size the GL
  // takes may still be more memory than it has.
  bool IsComplete() const;

  // Bind a target and point the render-target globals at it.
  void BindScreen(GlobalUniforms& globals);
  void BindGBuffer(GlobalUniforms& globals);
  void BindShadowMap(GlobalUniforms& globals);

  uint32_t CurrentPingPongFramebuffer() const { return pingPongFramebuffer[pingPongIndex]; }
  uint32_t OtherPingPongFramebuffer() const { return pingPongFramebuffer[1 - pingPongIndex]; }
  Texture* OtherPingPongTexture() const { return pingPongColor[1 - pingPongIndex]; }
  void SwapPingPong() { pingPongIndex = 1 - pingPongIndex; }
  int32_t Width() const { return static_cast<int32_t>(size.x); }
  int32_t Height() const { return static_cast<int32_t>(size.y); }
  int32_t Samples() const { return samples_; }

  uint32_t gBufferFramebuffer = 0;
  Texture* gBufferDepth = nullptr;
  Texture* gBufferColor = nullptr;
  uint32_t dofFramebuffer = 0;
  Texture* dofColor = nullptr;
  uint32_t secondaryFramebuffer = 0;
  Texture* secondaryColor = nullptr;
  // The window's framebuffer, 0; an offscreen output may take its place.
  uint32_t outputFramebuffer = 0;
  uint32_t shadowFramebuffer = 0;
  Texture* shadowDepth = nullptr;
  core::Vec2 size{0, 0};
  Texture* pingPongColor[2] = {nullptr, nullptr};
  uint32_t pingPongFramebuffer[2] = {0, 0};
  int32_t pingPongIndex = 0;

 private:
  void CreateSizedTargets(core::Vec2 size);
  int32_t samples_ = 1;
  void DeleteSizedTargets();
};

}  // namespace render
