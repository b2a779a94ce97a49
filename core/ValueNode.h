#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "core/Math.h"
#include "core/Node.h"

namespace render {
class Texture;  // the GPU texture record of the render layer
}

namespace core {

template <int32_t N>
struct ValueTraits;
template <>
struct ValueTraits<NodeType::Float> {
  using Type = float;
};
template <>
struct ValueTraits<NodeType::Vec2> {
  using Type = Vec2;
};
template <>
struct ValueTraits<NodeType::Vec3> {
  using Type = Vec3;
};
template <>
struct ValueTraits<NodeType::Vec4> {
  using Type = Vec4;
};
template <>
struct ValueTraits<NodeType::String> {
  using Type = std::string;
};
template <>
struct ValueTraits<NodeType::Texture> {
  using Type = render::Texture*;
};

template <int32_t N>
using ValueType = typename ValueTraits<N>::Type;

// Whether a value set again is no change: equal, and a zero of the same
// sign, since -0 and 0 read differently (1 / x, atan2, a sign test).
inline bool SameValue(float a, float b) { return a == b && std::signbit(a) == std::signbit(b); }
inline bool SameValue(const Vec2& a, const Vec2& b) { return SameValue(a.x, b.x) && SameValue(a.y, b.y); }
inline bool SameValue(const Vec3& a, const Vec3& b) {
  return SameValue(a.x, b.x) && SameValue(a.y, b.y) && SameValue(a.z, b.z);
}
inline bool SameValue(const Vec4& a, const Vec4& b) {
  return SameValue(a.x, b.x) && SameValue(a.y, b.y) && SameValue(a.z, b.z) && SameValue(a.w, b.w);
}
inline bool SameValue(const std::string& a, const std::string& b) { return a == b; }
inline bool SameValue(render::Texture* a, render::Texture* b) { return a == b; }

// A node that produces one value of type code N.
template <int32_t N>
class ValueNode : public Node {
 public:
  ValueNode() : Node(N) {}
  // Stays valid while the node lives; the value it points at may change.
  virtual const ValueType<N>* GetValue() = 0;
};

// A value node that stores its value and tells its readers only about real
// changes (a NaN always counts as one).
template <int32_t N>
class StaticValueNode : public ValueNode<N> {
 public:
  const ValueType<N>* GetValue() override { return &value_; }

  void SetValue(const ValueType<N>& value) {
    if (SameValue(value_, value)) return;
    value_ = value;
    this->Notify(MessageKind::ValueChanged);
  }

 private:
  ValueType<N> value_{};
};

using FloatNode = StaticValueNode<NodeType::Float>;
using Vec3Node = StaticValueNode<NodeType::Vec3>;
using Vec4Node = StaticValueNode<NodeType::Vec4>;
using StringNode = StaticValueNode<NodeType::String>;
using TextureNode = StaticValueNode<NodeType::Texture>;

}  // namespace core
