#pragma once

#include "core/Node.h"
#include "core/ValueSlot.h"

struct GlobalUniforms;

// An orbit camera with a perspective lens and an optional procedural shake.
class CameraNode : public Node {
 public:
  CameraNode();

  FloatSlot fieldOfView;
  FloatSlot farZ;
  FloatSlot nearZ;
  FloatSlot distance;
  Vec3Slot target;
  Vec3Slot orientation;
  FloatSlot shake;
  FloatSlot shakeTime;
  FloatSlot shakeSpeed;

  // Writes "gWorld", "gProjection" and "gCamera" for the bound target,
  // whose size "gRenderTargetSize" already holds.
  void Setup(GlobalUniforms& globals);
  Vec3 GetTarget() const { return target.GetValue(); }
  void HandleMessage(const NodeMessage& message) override;
};
