#pragma once

#include "core/Node.h"
#include "core/ValueSlot.h"

namespace render {
struct GlobalUniforms;
}

namespace scene {

// An orbit camera with a perspective lens and an optional procedural shake.
class CameraNode : public core::Node {
 public:
  CameraNode();

  core::FloatSlot fieldOfView;
  core::FloatSlot farZ;
  core::FloatSlot nearZ;
  core::FloatSlot distance;
  core::Vec3Slot target;
  core::Vec3Slot orientation;
  core::FloatSlot shake;
  core::FloatSlot shakeTime;
  core::FloatSlot shakeSpeed;

  // Writes "gWorld", "gProjection" and "gCamera" for the bound target,
  // whose size "gRenderTargetSize" already holds.
  void Setup(render::GlobalUniforms& globals);
  core::Vec3 GetTarget() const { return target.GetValue(); }
  void HandleMessage(const core::NodeMessage& message) override;
};

}  // namespace scene
