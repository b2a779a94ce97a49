#pragma once

#include <cstdint>
#include <string_view>

#include "core/Math.h"

namespace render {

class Texture;

// The values every render step reads and writes, one field per global
// uniform in identifier order. Zero when created; texture pointers never own.
struct GlobalUniforms {
  float gTime;
  core::Matrix gCamera;
  core::Matrix gWorld;
  core::Matrix gView;
  core::Matrix gProjection;
  core::Matrix gTransformation;
  core::Matrix gSkylightCamera;
  core::Matrix gSkylightProjection;
  core::Matrix gSkylightTransformation;
  Texture* gSkylightTexture;
  float gSkylightTextureSizeRecip;
  core::Vec3 gSkylightDirection;
  core::Vec3 gSkylightColor;
  float gSkylightAmbient;
  float gSkylightSpread;
  float gSkylightSampleSpread;
  core::Vec2 gRenderTargetSize;
  core::Vec2 gRenderTargetSizeRecip;
  core::Vec2 gViewportSize;
  core::Vec2 gPixelSize;
  core::Vec4 gDiffuseColor;
  core::Vec4 gAmbientColor;
  float gDepthBias;
  Texture* gDepthBufferSource;
  Texture* gGBufferSourceA;
  float gGBufferSampleCount;
  Texture* gSecondaryTexture;
  Texture* gPPGauss;
  core::Vec2 gPPGaussPixelSize;
  core::Vec2 gPPGaussRelativeSize;
  float gPPDofEnabled;
  float gPPDofFocusDistance;
  float gPPDofBlur;
  float gDirectToScreen;
};

constexpr int32_t kGlobalUniformCount = 34;
// Marks a uniform fed by a value node rather than by a global.
constexpr int32_t kNotGlobal = kGlobalUniformCount;

struct GlobalUniformEntry {
  const char* name;  // "" ends the table
  int32_t id;        // -1 ends the table
  int32_t type;      // NodeType code
  int32_t offset;    // bytes into GlobalUniforms
};

namespace GlobalUniformTable {

// The rows in identifier order, then the terminating row.
const GlobalUniformEntry* Rows();
// The row whose name matches exactly, or null.
const GlobalUniformEntry* Find(std::string_view name);
const GlobalUniformEntry& Get(int32_t id);
// What the global holds and who writes it, as a maker reads it.
const char* Meaning(int32_t id);

}  // namespace GlobalUniformTable

}  // namespace render
