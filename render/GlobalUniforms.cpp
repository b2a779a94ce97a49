/*
 * Describes the fields of GlobalUniforms as a table that turns a uniform's name or identifier into
 * its value type and byte offset, so a caller can reach a field without naming it in code. The
 * GLOBAL macro makes the name and the offset from one field token, which keeps the two in step. An
 * identifier doubles as the index into both kRows and kMeanings, so rows and meanings must change
 * together. Both tables are constant, and the lookups hand out pointers or references that stay
 * valid for the whole run.
 */
#include "render/GlobalUniforms.h"

#include <cstddef>

#include "core/NodeType.h"

using namespace core;

namespace render {

namespace {

// clang-format off
#define GLOBAL(id, field, type) {#field, id, NodeType::type, static_cast<int32_t>(offsetof(GlobalUniforms, field))}
// clang-format on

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

// One more than the count, for the terminating row: 34 globals make 35 rows. Only the number is
// checked; rows put out of order still compile, and Get would then return another global's entry.
static_assert(std::size(kRows) == kGlobalUniformCount + 1);

// What each global holds, by identifier, for the makers' reference.
const char* const kMeanings[] = {
    "nothing writes it: it stays 0; animate with a parameter driven by a spline instead",
    "the view matrix: the camera's in the solid stage, the skylight's in the shadow stage",
    "the drawable's model matrix, with its parents'",
    "gCamera times gWorld",
    "the projection: the camera's perspective, or the skylight's box in the shadow stage",
    "gProjection times gView: a position's clip-space matrix",
    "the skylight's view matrix",
    "the skylight's projection",
    "gSkylightProjection times gSkylightCamera times gWorld: a position's place in the shadow map",
    "the shadow map, after the shadow stage (use sampler2DShadow)",
    "1 divided by the shadow map's size in pixels",
    "the scene's \"Skylight direction\", as given (not normalised)",
    "the scene's \"Skylight color\"",
    "the scene's \"Ambient factor\"",
    "the scene's \"Shadow spread\"",
    "the scene's \"Sample spread\"",
    "the width and height of the bound render target, in pixels",
    "1 divided by gRenderTargetSize",
    "nothing writes it: it stays 0",
    "nothing writes it: it stays 0",
    "nothing writes it: it stays 0",
    "nothing writes it: it stays 0",
    "nothing writes it: it stays 0",
    "the depth of the picture so far, for post-processing",
    "the first colour target of the picture so far (sampler2DMS), for post-processing",
    "the samples per pixel of gGBufferSourceA",
    "the copy a clip's \"Copy to secondary buffer\" made",
    "the picture a blur step reads",
    "1 divided by the full target's size, in a blur step",
    "the blurred picture's size divided by the full size, in a blur step",
    "the scene's \"DOF enabled\"",
    "the scene's \"DOF focus distance\"",
    "the scene's \"DOF blur\"",
    "1 once the post-processing ran early for a clip drawn straight to the screen, else 0",
};

// There is no terminating entry here, so exactly 34 strings. Two swapped strings still pass this
// check.
static_assert(std::size(kMeanings) == kGlobalUniformCount);

}  // namespace

namespace GlobalUniformTable {

// Identifiers outside 0 to 33 give an empty string, not null; kNotGlobal, which is 34, is one of
// them.
const char* Meaning(int32_t id) { return id >= 0 && id < kGlobalUniformCount ? kMeanings[id] : ""; }

const GlobalUniformEntry* Rows() { return kRows; }

const GlobalUniformEntry* Find(std::string_view name) {
  // The id ends the scan before the terminating row is compared, so an empty name finds nothing
  // instead of matching that row's "".
  for (const GlobalUniformEntry* row = kRows; row->id != -1; ++row) {
    if (name == row->name) return row;
  }
  return nullptr;
}

// The caller keeps the identifier within 0 to 33; 34, the value of kNotGlobal, lands on the
// terminating row, whose id is -1.
const GlobalUniformEntry& Get(int32_t id) { return kRows[id]; }

}  // namespace GlobalUniformTable

}  // namespace render
