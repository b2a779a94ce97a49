#pragma once

#include <cstdint>

#include "shaders/Pass.h"

namespace render {
class Mesh;
}
namespace render {
class RenderTarget;
}
namespace render {
struct GlobalUniforms;
}

namespace pipeline {

// The shared shadow pass and the post-processing chain: optional depth of
// field, a downsample-and-blur chain for the glow, and the final blend into
// the window.
class RenderPipeline {
 public:
  // The width below which the glow is blurred.
  static constexpr float kBlurWidth = 256.0f;

  // Needs the library's post-processing and shadow stubs.
  RenderPipeline();
  ~RenderPipeline();
  RenderPipeline(const RenderPipeline&) = delete;
  RenderPipeline& operator=(const RenderPipeline&) = delete;

  void PostProcess(render::RenderTarget& target, render::GlobalUniforms& globals);
  shaders::Pass& GetShadowPass() { return shadowPass_; }

  // How many times a target of this width is halved before blurring.
  static int32_t DownsampleSteps(float width);

 private:
  bool DrawQuad(shaders::Pass& pass, render::GlobalUniforms& globals);
  bool DepthOfField(render::RenderTarget& target, render::GlobalUniforms& globals);
  void Blur(render::RenderTarget& target, render::GlobalUniforms& globals);
  void Blend(render::RenderTarget& target, render::GlobalUniforms& globals, render::Texture* source);

  shaders::Pass shadowPass_;
  shaders::Pass blurHorizontalFirst_;
  shaders::Pass blurHorizontal_;
  shaders::Pass blurVertical_;
  shaders::Pass blend_;
  shaders::Pass depthOfField_;
  render::Mesh* quad_ = nullptr;
};

// Created by the player after the shader folder scan; null otherwise.
extern RenderPipeline* renderPipeline;

}  // namespace pipeline
