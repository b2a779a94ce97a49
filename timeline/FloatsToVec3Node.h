#pragma once

#include "core/ValueNode.h"
#include "core/ValueSlot.h"

// Assembles a vector from three float inputs, so animated floats can drive
// positions and colours.
class FloatsToVec3Node : public ValueNode<NodeType::Vec3> {
 public:
  FloatsToVec3Node();

  FloatSlot x;
  FloatSlot y;
  FloatSlot z;

  const Vec3* GetValue() override;
  void Operate() override;
  void HandleMessage(const NodeMessage& message) override;

 private:
  Vec3 result_{0, 0, 0};
};
