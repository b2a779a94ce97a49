/*
 * Makes, resizes, binds and frees the textures and framebuffers a frame is drawn through. The
 * constructor makes the shadow map once and then the targets of the window's size; Resize replaces
 * only the latter. Each Bind method first writes the size and source textures into the globals,
 * then binds its framebuffer and sets a viewport to match. Everything goes through resourceManager
 * and openGLAPI, so both must exist before a target with a size is made.
 */
#include "render/RenderTarget.h"

#include <algorithm>

#include "render/GlobalUniforms.h"
#include "render/OpenGLAPI.h"
#include "render/ResourceManager.h"

using namespace core;

namespace render {

namespace {

constexpr float kShadowMapSizeRecip = 1.0f / RenderTarget::kShadowMapSize;
constexpr float kOneSample = 1.0f;

// Passes no pixels, so only storage is reserved, and no repeat, so reads outside the texture clamp
// to its edge.
Texture* Create(int32_t width, int32_t height, int32_t format, bool multisample, int32_t samples = 1) {
  return resourceManager->CreateTexture(width, height, format, nullptr, multisample, false, samples);
}

// Both sides must be nonzero because of the division. A size of 2048 by 1024 gives reciprocals of
// about 0.00049 and 0.00098.
void SetSize(GlobalUniforms& globals, Vec2 size) {
  globals.gRenderTargetSize = size;
  globals.gRenderTargetSizeRecip = {1.0f / size.x, 1.0f / size.y};
}

}  // namespace

// Without a size every name stays 0 and every texture null, so IsComplete answers false.
RenderTarget::RenderTarget(Vec2 newSize, int32_t samples) : samples_(std::max(samples, 1)) {
  // A target of no size is one that draws nowhere.
  if (newSize == size) return;
  shadowDepth = Create(kShadowMapSize, kShadowMapSize, TextureFormat::Depth, false);
  shadowFramebuffer = openGLAPI->CreateFrameBuffer(shadowDepth->name, 0, false);
  CreateSizedTargets(newSize);
}

RenderTarget::~RenderTarget() {
  // Either global may already be gone at shutdown, and the deletions below need both.
  if (!openGLAPI || !resourceManager) return;
  DeleteSizedTargets();
  if (shadowFramebuffer) openGLAPI->DeleteFrameBuffer(shadowFramebuffer);
  resourceManager->DeleteTexture(shadowDepth);
}

void RenderTarget::Resize(Vec2 newSize) {
  if (newSize == size) return;
  // Deleting first keeps the old and new sets from taking memory together. Texture pointers and
  // framebuffer names fetched earlier are dead after this, including pointers a Bind method left
  // in the globals.
  DeleteSizedTargets();
  CreateSizedTargets(newSize);
}

bool RenderTarget::IsComplete() const {
  // A name of 0 means the framebuffer was never made and counts as incomplete. Each check binds
  // its framebuffer, so the caller has to bind its own target again.
  for (uint32_t framebuffer : {shadowFramebuffer, gBufferFramebuffer, dofFramebuffer, secondaryFramebuffer,
                               pingPongFramebuffer[0], pingPongFramebuffer[1]}) {
    if (!framebuffer || !openGLAPI->IsFrameBufferComplete(framebuffer)) return false;
  }
  return true;
}

void RenderTarget::CreateSizedTargets(Vec2 newSize) {
  // Stored before anything else because Width and Height read it; they drop fractions, so 1280.7
  // becomes 1280.
  size = newSize;
  const int32_t w = Width(), h = Height();
  // Depth and colour share samples_, as attachments of one framebuffer must.
  gBufferDepth = Create(w, h, TextureFormat::Depth, true, samples_);
  gBufferColor = Create(w, h, TextureFormat::RGBA16F, true, samples_);
  gBufferFramebuffer = openGLAPI->CreateFrameBuffer(gBufferDepth->name, gBufferColor->name, true);
  // A multisample texture with a single sample, whatever samples_ is.
  dofColor = Create(w, h, TextureFormat::RGBA16F, true);
  dofFramebuffer = openGLAPI->CreateFrameBuffer(0, dofColor->name, true);
  secondaryColor = Create(w, h, TextureFormat::RGBA16F, false);
  secondaryFramebuffer = openGLAPI->CreateFrameBuffer(0, secondaryColor->name, false);
  for (int i = 0; i < 2; ++i) {
    pingPongColor[i] = Create(w, h, TextureFormat::RGBA16F, false);
    pingPongFramebuffer[i] = openGLAPI->CreateFrameBuffer(0, pingPongColor[i]->name, false);
  }
}

// Names and pointers are cleared after deletion, so a second call finds nothing left to delete.
void RenderTarget::DeleteSizedTargets() {
  for (uint32_t* framebuffer : {&gBufferFramebuffer, &dofFramebuffer, &secondaryFramebuffer, &pingPongFramebuffer[0],
                                &pingPongFramebuffer[1]}) {
    if (*framebuffer) openGLAPI->DeleteFrameBuffer(*framebuffer);
    *framebuffer = 0;
  }
  for (Texture** texture :
       {&gBufferDepth, &gBufferColor, &dofColor, &secondaryColor, &pingPongColor[0], &pingPongColor[1]}) {
    resourceManager->DeleteTexture(*texture);
    *texture = nullptr;
  }
}

void RenderTarget::BindScreen(GlobalUniforms& globals) {
  SetSize(globals, size);
  // The G-buffer can be read here because the output framebuffer is the one drawn into.
  globals.gDepthBufferSource = gBufferDepth;
  globals.gGBufferSourceA = gBufferColor;
  globals.gGBufferSampleCount = static_cast<float>(samples_);
  openGLAPI->BindFrameBuffer(outputFramebuffer);
  openGLAPI->SetViewport(0, 0, Width(), Height(), 0.0f, 1.0f);
}

void RenderTarget::BindGBuffer(GlobalUniforms& globals) {
  SetSize(globals, size);
  // The G-buffer's own textures are withdrawn as sources: reading a texture while drawing into it
  // gives undefined results.
  globals.gDepthBufferSource = nullptr;
  globals.gGBufferSourceA = nullptr;
  globals.gGBufferSampleCount = kOneSample;
  globals.gSecondaryTexture = secondaryColor;
  globals.gSkylightTextureSizeRecip = kShadowMapSizeRecip;
  openGLAPI->BindFrameBuffer(gBufferFramebuffer);
  openGLAPI->SetViewport(0, 0, Width(), Height(), 0.0f, 1.0f);
}

void RenderTarget::BindShadowMap(GlobalUniforms& globals) {
  SetSize(globals, {static_cast<float>(kShadowMapSize), static_cast<float>(kShadowMapSize)});
  globals.gDepthBufferSource = nullptr;
  globals.gGBufferSourceA = nullptr;
  globals.gGBufferSampleCount = kOneSample;
  // Cleared here, so a later pass that reads the secondary copy needs BindGBuffer to set it again.
  globals.gSecondaryTexture = nullptr;
  globals.gSkylightTextureSizeRecip = kShadowMapSizeRecip;
  openGLAPI->BindFrameBuffer(shadowFramebuffer);
  openGLAPI->SetViewport(0, 0, kShadowMapSize, kShadowMapSize, 0.0f, 1.0f);
}

}  // namespace render
