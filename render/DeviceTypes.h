/*
 * Names device settings as plain int32_t codes inside namespaces, so the values convert without a
 * cast to the int32_t fields and parameters that carry them.
 */
#pragma once

#include <cstdint>

namespace render {

namespace CullMode {
enum : int32_t { Front = 0, Back = 1, None = 2 };
}

namespace BlendMode {
enum : int32_t { Off = 0, Additive = 1, Alpha = 2 };
}

namespace TextureFormat {
enum : int32_t { RGBA8 = 0, RGBA16 = 1, RGBA16F = 2, RGBA32F = 3, Depth = 4 };
}

namespace PrimitiveType {
enum : int32_t { Triangles = 0, Lines = 1, LineStrip = 2, Points = 3 };
}

namespace VertexAttribute {
enum : int32_t { Position = 0, TexCoord = 1, Normal = 2, Tangent = 3, Unknown = 5 };
}
constexpr int32_t kUnknownAttribute = VertexAttribute::Unknown;

struct RenderState {
  bool depthTest = true;
  // The mode names the faces thrown away, so Front keeps the back faces.
  int32_t cullMode = CullMode::Front;
  int32_t blendMode = BlendMode::Alpha;
};

}  // namespace render
