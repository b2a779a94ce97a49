#pragma once

#include <cstdint>
#include <string>

#include "core/Math.h"
#include "core/Node.h"

class Texture;  // the GPU texture record of the render layer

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
  using Type = Texture*;
};

template <int32_t N>
using ValueType = typename ValueTraits<N>::Type;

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
    if (value_ == value) return;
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
