/*
 * Turns a rendered G-buffer into the final picture with a chain of full-screen quads, and holds
 * the shadow pass that others fetch. PostProcess puts the picture, with or without depth of field,
 * into the target's ping-pong buffers, Blur shrinks and blurs it there, and Blend joins the result
 * with the sharp picture in the output framebuffer. The steps share one convention: write to the
 * current ping-pong buffer, then swap, so the newest picture is read from the other one. Values
 * for the shaders travel in the GlobalUniforms, which must be set before the quad that uses them
 * is drawn.
 */
#include "pipeline/RenderPipeline.h"

#include <cassert>
#include <cmath>

#include "render/GlobalUniforms.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/ResourceManager.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"

using namespace core;
using namespace render;
using namespace shaders;

namespace pipeline {

RenderPipeline* renderPipeline = nullptr;

namespace {

constexpr const char* kFullscreenVertex = "postprocess/fullscreen-vertex";
constexpr float kNoBlending = 1.0f;
constexpr float kNoCulling = 0.5f;
constexpr float kAlphaBlending = 0.0f;
constexpr float kCullBackFaces = 1.0f;
constexpr uint32_t kBlack = 0x000000;
constexpr int32_t kBlurSteps = 2;
// More halvings than any screen needs; keeps a hostile size from looping.
constexpr int32_t kMaxDownsampleSteps = 16;
constexpr uint32_t kQuadMask = 3;
// Five floats a vertex: a position, then a pair that runs from 0 to 1 while x and y run from -1 to
// 1. The layout has to agree with the format that kQuadMask selects.
constexpr float kQuadVertices[] = {-1, -1, 0, 0, 0,  //
                                   1,  -1, 0, 1, 0,  //
                                   -1, 1,  0, 0, 1,  //
                                   1,  1,  0, 1, 1};
// Two triangles that share the edge between vertices 1 and 2, both wound counter-clockwise.
constexpr uint32_t kQuadIndices[] = {0, 1, 2, 2, 1, 3};

// Prepares a pass for DrawQuad: every such pass has the same vertex stub and differs in its
// fragment stub. It looks the stubs up in stubLibrary, which must therefore exist already.
void SetUpPostProcess(Pass& pass, const char* fragmentStub) {
  pass.vertexShader.Connect(stubLibrary->GetStub(kFullscreenVertex));
  pass.fragmentShader.Connect(stubLibrary->GetStub(fragmentStub));
  pass.blending.DefaultNode().SetValue(kNoBlending);
  pass.faceMode.DefaultNode().SetValue(kNoCulling);
  // Full-screen quads would fail the depth test against the window's depth
  // buffer left by the previous frame's blend.
  pass.renderState.depthTest = false;
  pass.Update();
}

}  // namespace

RenderPipeline::RenderPipeline() {
  assert(openGLAPI && resourceManager && stubLibrary &&
         "the render pipeline is made by Engine::Start, after the device layer, the resources and the stubs");
  SetUpPostProcess(blurHorizontal_, "postprocess/gaussianblur-horizontal");
  SetUpPostProcess(blurHorizontalFirst_, "postprocess/gaussianblur-horizontal-first");
  SetUpPostProcess(blurVertical_, "postprocess/gaussianblur-vertical");
  SetUpPostProcess(blend_, "postprocess/gaussianblur-blend-msaa");
  SetUpPostProcess(depthOfField_, "postprocess/depth-of-field");
  quad_ = resourceManager->CreateMesh();
  quad_->SetIndexCount(6);
  quad_->UploadIndices(kQuadIndices);
  quad_->SetVertexFormat(resourceManager->GetVertexFormat(kQuadMask), 4);
  quad_->UploadVertices(kQuadVertices);
  shadowPass_.vertexShader.Connect(stubLibrary->GetStub("material/solid/shadowPass-vertex"));
  shadowPass_.fragmentShader.Connect(stubLibrary->GetStub("material/solid/shadowPass-fragment"));
  shadowPass_.renderState.depthTest = true;
  shadowPass_.blending.DefaultNode().SetValue(kAlphaBlending);
  shadowPass_.faceMode.DefaultNode().SetValue(kCullBackFaces);
}

// The mesh belongs to the resource manager, so it is handed back there, and left alone if the
// manager is already gone.
RenderPipeline::~RenderPipeline() {
  if (resourceManager) resourceManager->DeleteMesh(quad_);
}

// Rounds log2(width / 256) up, so the halved width ends at 256 or less: 1920 / 256 is 7.5, its
// log2 about 2.9, giving 3 steps and a width of 240.
int32_t RenderPipeline::DownsampleSteps(float width) {
  float steps = ceilf(log2f(width * (1.0f / kBlurWidth)));
  // Written as a negation so that NaN, from a negative width, also gives 0, as do widths up to
  // 256.
  if (!(steps > 0)) return 0;
  return steps > kMaxDownsampleSteps ? kMaxDownsampleSteps : static_cast<int32_t>(steps);
}

// Draws with whatever framebuffer, viewport and globals the caller has set. Returns false, with
// nothing drawn, while the pass has no program.
bool RenderPipeline::DrawQuad(Pass& pass, GlobalUniforms& globals) {
  pass.Update();
  if (!pass.HasProgram()) return false;
  pass.Apply(globals);
  quad_->Draw(pass.GetAttributes(), 1, PrimitiveType::Triangles);
  return true;
}

void RenderPipeline::PostProcess(RenderTarget& target, GlobalUniforms& globals) {
  const int32_t w = target.Width(), h = target.Height();
  if (globals.gPPDofEnabled < 0.5f) {
    // Copies the picture unscaled into the ping-pong pair; the swap after it makes it the "other"
    // buffer, where Blur starts reading.
    openGLAPI->BlitFrameBuffer(target.gBufferFramebuffer, target.CurrentPingPongFramebuffer(), 0, 0, w, h, 0, 0, w, h);
    target.SwapPingPong();
    Blur(target, globals);
    Blend(target, globals, target.gBufferColor);
  } else {
    DepthOfField(target, globals);
    Blur(target, globals);
    Blend(target, globals, target.dofColor);
  }
}

// Draws into its own framebuffer and then copies the result to the ping-pong pair. Blur overwrites
// the copy, while dofColor stays sharp for Blend.
bool RenderPipeline::DepthOfField(RenderTarget& target, GlobalUniforms& globals) {
  depthOfField_.Update();
  if (!depthOfField_.HasProgram()) return false;
  const int32_t w = target.Width(), h = target.Height();
  openGLAPI->BindFrameBuffer(target.dofFramebuffer);
  openGLAPI->SetViewport(0, 0, w, h, 0.0f, 1.0f);
  globals.gGBufferSourceA = target.gBufferColor;
  globals.gGBufferSampleCount = static_cast<float>(target.gBufferColor->samples);
  globals.gDepthBufferSource = target.gBufferDepth;
  DrawQuad(depthOfField_, globals);
  openGLAPI->BlitFrameBuffer(target.dofFramebuffer, target.CurrentPingPongFramebuffer(), 0, 0, w, h, 0, 0, w, h);
  target.SwapPingPong();
  return true;
}

void RenderPipeline::Blur(RenderTarget& target, GlobalUniforms& globals) {
  // All three programs are checked before the first blit, so a missing one leaves the buffers as
  // they were instead of half way through the chain.
  for (Pass* pass : {&blurHorizontalFirst_, &blurHorizontal_, &blurVertical_}) {
    pass->Update();
    if (!pass->HasProgram()) return;
  }
  const int32_t fullWidth = target.Width(), fullHeight = target.Height();
  int32_t width = fullWidth, height = fullHeight;
  for (int32_t step = DownsampleSteps(target.size.x); step > 0; --step) {
    // Each round shrinks the picture into the corner at (0, 0) of a texture that keeps its full
    // size: 1920x1080 becomes 960x540, 480x270, then 240x135.
    int32_t halfWidth = width / 2, halfHeight = height / 2;
    openGLAPI->BlitFrameBuffer(target.OtherPingPongFramebuffer(), target.CurrentPingPongFramebuffer(), 0, 0, width,
                               height, 0, 0, halfWidth, halfHeight);
    target.SwapPingPong();
    width = halfWidth;
    height = halfHeight;
  }
  // The share of the texture that the shrunken picture fills, 240 / 1920 = 0.125 in the example
  // above. The next line's step is one pixel of the full-size texture, not of the small picture.
  globals.gPPGaussRelativeSize = {static_cast<float>(width) / fullWidth, static_cast<float>(height) / fullHeight};
  globals.gPPGaussPixelSize = {1.0f / target.size.x, 1.0f / target.size.y};
  for (int32_t i = 0; i < kBlurSteps; ++i) {
    openGLAPI->BindFrameBuffer(target.CurrentPingPongFramebuffer());
    globals.gPPGauss = target.OtherPingPongTexture();
    openGLAPI->SetViewport(0, 0, fullWidth, fullHeight, 0.0f, 1.0f);
    // Clears away the larger pictures of earlier halvings, so whatever reads this buffer next
    // finds black beyond the small picture's edge.
    openGLAPI->Clear(true, false, kBlack);
    openGLAPI->SetViewport(0, 0, width, height, 0.0f, 1.0f);
    // Step 0 takes the first horizontal pass, odd steps the vertical one. An even kBlurSteps
    // therefore ends on a vertical pass, with every horizontal blur matched by one.
    Pass& pass = i == 0 ? blurHorizontalFirst_ : (i % 2 == 1 ? blurVertical_ : blurHorizontal_);
    DrawQuad(pass, globals);
    target.SwapPingPong();
  }
}

void RenderPipeline::Blend(RenderTarget& target, GlobalUniforms& globals, Texture* source) {
  blend_.Update();
  if (!blend_.HasProgram()) return;
  openGLAPI->BindFrameBuffer(target.outputFramebuffer);
  openGLAPI->SetViewport(0, 0, target.Width(), target.Height(), 0.0f, 1.0f);
  // After Blur's last swap the blurred picture is in the other buffer; `source` is the sharp one
  // that goes with it.
  globals.gPPGauss = target.OtherPingPongTexture();
  globals.gGBufferSourceA = source;
  globals.gGBufferSampleCount = static_cast<float>(source->samples);
  DrawQuad(blend_, globals);
}

}  // namespace pipeline
