#pragma once

#include "core/ValueNode.h"
#include "core/ValueSlot.h"

namespace timeline {

// Assembles a vector from three float inputs, so animated floats can drive
// positions and colours.
class FloatsToVec3Node : public core::ValueNode<core::NodeType::Vec3> {
 public:
  FloatsToVec3Node();

  core::FloatSlot x;
  core::FloatSlot y;
  core::FloatSlot z;

  const core::Vec3* GetValue() override;
  void Operate() override;
  void HandleMessage(const core::NodeMessage& message) override;

 private:
  core::Vec3 result_{0, 0, 0};
};

}  // namespace timeline
