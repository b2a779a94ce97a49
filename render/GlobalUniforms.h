#pragma once

#include <cstdint>
#include <string_view>

#include "core/Math.h"

class Texture;

// The values every render step reads and writes, one field per global
// uniform in identifier order. Zero when created; texture pointers never own.
struct GlobalUniforms {
  float gTime;
  Matrix gCamera;
  Matrix gWorld;
  Matrix gView;
  Matrix gProjection;
  Matrix gTransformation;
  Matrix gSkylightCamera;
  Matrix gSkylightProjection;
  Matrix gSkylightTransformation;
  Texture* gSkylightTexture;
  float gSkylightTextureSizeRecip;
  Vec3 gSkylightDirection;
  Vec3 gSkylightColor;
  float gSkylightAmbient;
  float gSkylightSpread;
  float gSkylightSampleSpread;
  Vec2 gRenderTargetSize;
  Vec2 gRenderTargetSizeRecip;
  Vec2 gViewportSize;
  Vec2 gPixelSize;
  Vec4 gDiffuseColor;
  Vec4 gAmbientColor;
  float gDepthBias;
  Texture* gDepthBufferSource;
  Texture* gGBufferSourceA;
  float gGBufferSampleCount;
  Texture* gSecondaryTexture;
  Texture* gPPGauss;
  Vec2 gPPGaussPixelSize;
  Vec2 gPPGaussRelativeSize;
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
