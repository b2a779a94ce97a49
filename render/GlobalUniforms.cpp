/*
 * Describes each field of GlobalUniforms by name, identifier, type and byte offset, so that code
 * can reach a global by name or number. The position of a row in kRows is its identifier: Get
 * indexes the array directly, while Find walks it by name up to the row with id -1.
 */
#include "render/GlobalUniforms.h"

#include <cstddef>

#include "core/NodeType.h"

namespace {

// GLOBAL(0, gTime, Float) becomes {"gTime", 0, NodeType::Float, 0}, as gTime is the first field.
#define GLOBAL(id, field, type) {#field, id, NodeType::type, static_cast<int32_t>(offsetof(GlobalUniforms, field))}

const GlobalUniformEntry kRows[] = {
    GLOBAL(0, gTime, Float),
    GLOBAL(1, gCamera, Mat4),
    GLOBAL(2, gWorld, Mat4),
    GLOBAL(3, gView, Mat4),
    GLOBAL(4, gProjection, Mat4),
    GLOBAL(5, gTransformation, Mat4),
    GLOBAL(6, gSkylightCamera, Mat4),
    GLOBAL(7, gSkylightProjection, Mat4),
    GLOBAL(8, gSkylightTransformation, Mat4),
    GLOBAL(9, gSkylightTexture, Texture),
    GLOBAL(10, gSkylightTextureSizeRecip, Float),
    GLOBAL(11, gSkylightDirection, Vec3),
    GLOBAL(12, gSkylightColor, Vec3),
    GLOBAL(13, gSkylightAmbient, Float),
    GLOBAL(14, gSkylightSpread, Float),
    GLOBAL(15, gSkylightSampleSpread, Float),
    GLOBAL(16, gRenderTargetSize, Vec2),
    GLOBAL(17, gRenderTargetSizeRecip, Vec2),
    GLOBAL(18, gViewportSize, Vec2),
    GLOBAL(19, gPixelSize, Vec2),
    GLOBAL(20, gDiffuseColor, Vec4),
    GLOBAL(21, gAmbientColor, Vec4),
    GLOBAL(22, gDepthBias, Float),
    GLOBAL(23, gDepthBufferSource, Texture),
    GLOBAL(24, gGBufferSourceA, Texture),
    GLOBAL(25, gGBufferSampleCount, Float),
    GLOBAL(26, gSecondaryTexture, Texture),
    GLOBAL(27, gPPGauss, Texture),
    GLOBAL(28, gPPGaussPixelSize, Vec2),
    GLOBAL(29, gPPGaussRelativeSize, Vec2),
    GLOBAL(30, gPPDofEnabled, Float),
    GLOBAL(31, gPPDofFocusDistance, Float),
    GLOBAL(32, gPPDofBlur, Float),
    GLOBAL(33, gDirectToScreen, Float),
    {"", -1, NodeType::Void, 0},
};

#undef GLOBAL

// This catches a missing or extra row, but not rows out of order; those would make Get return
// another global's entry.
static_assert(std::size(kRows) == kGlobalUniformCount + 1);

}  // namespace

namespace GlobalUniformTable {

const GlobalUniformEntry* Rows() { return kRows; }

const GlobalUniformEntry* Find(std::string_view name) {
  // The loop stops before comparing the last row, so an empty name gives null.
  for (const GlobalUniformEntry* row = kRows; row->id != -1; ++row) {
    if (name == row->name) return row;
  }
  return nullptr;
}

// There is no range check: `id` must be from 0 to kGlobalUniformCount, and that last value, also
// kNotGlobal, gives the terminating row.
const GlobalUniformEntry& Get(int32_t id) { return kRows[id]; }

}  // namespace GlobalUniformTable
