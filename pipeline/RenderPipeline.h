#pragma once

#include <cstdint>

#include "shaders/Pass.h"

class Mesh;
class RenderTarget;
struct GlobalUniforms;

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

  void PostProcess(RenderTarget& target, GlobalUniforms& globals);
  Pass& GetShadowPass() { return shadowPass_; }

  // How many times a target of this width is halved before blurring.
  static int32_t DownsampleSteps(float width);

 private:
  bool DrawQuad(Pass& pass, GlobalUniforms& globals);
  bool DepthOfField(RenderTarget& target, GlobalUniforms& globals);
  void Blur(RenderTarget& target, GlobalUniforms& globals);
  void Blend(RenderTarget& target, GlobalUniforms& globals, Texture* source);

  Pass shadowPass_;
  Pass blurHorizontalFirst_;
  Pass blurHorizontal_;
  Pass blurVertical_;
  Pass blend_;
  Pass depthOfField_;
  Mesh* quad_ = nullptr;
};

// Created by the player after the shader folder scan; null otherwise.
extern RenderPipeline* renderPipeline;
