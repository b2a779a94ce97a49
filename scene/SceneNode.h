#pragma once

#include "core/Node.h"
#include "core/Slot.h"
#include "core/ValueSlot.h"

class CameraNode;
class Drawable;
class RenderTarget;
struct GlobalUniforms;

// One shot of the production: drawables, a camera, a skylight with its
// shadow map and depth-of-field settings. Renders a shadow stage from the
// skylight, then a solid stage from the camera.
class SceneNode : public Node {
 public:
  SceneNode();

  TypedSlot<NodeType::Drawable, Drawable> drawables;
  TypedSlot<NodeType::Camera, CameraNode> camera;
  // "Shadow map size": half the width, height and depth of the box around
  // the camera's target that the skylight's shadow map covers, in world
  // units (not texels: the map is RenderTarget::kShadowMapSize a side).
  Vec3Slot shadowHalfExtent;
  Vec3Slot skylightDirection;
  Vec3Slot skylightColor;
  FloatSlot ambientFactor;
  FloatSlot shadowSpread;
  FloatSlot sampleSpread;
  FloatSlot dofEnabled;
  FloatSlot dofFocusDistance;
  FloatSlot dofBlur;
  // The scene time nodes this scene reaches; filled by Operate.
  Slot sceneTimes;

  void Operate() override;
  void SetTime(float time);
  void Render(RenderTarget& target, GlobalUniforms& globals);
  void HandleMessage(const NodeMessage& message) override;
};
