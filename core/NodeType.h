#pragma once

#include <cstdint>

namespace core {

// One numbering for node kinds, value types, slot types and stub types.
namespace NodeType {
enum : int32_t {
  Float = 0,
  Vec2 = 1,
  Vec3 = 2,
  Vec4 = 3,
  UInt = 4,
  Mat4 = 5,
  String = 6,
  Texture = 7,
  Stub = 8,
  Pass = 9,
  Material = 10,
  Mesh = 11,
  Drawable = 12,
  Camera = 14,
  Scene = 15,
  Graph = 16,
  Document = 17,
  Movie = 18,
  Clip = 19,
  Properties = 20,
  Void = 21,
  Any = 24,
};
}

}  // namespace core
