#pragma once

#include "core/Node.h"
#include "core/Slot.h"
#include "core/ValueSlot.h"

namespace render {
class RenderTarget;
}
namespace render {
struct GlobalUniforms;
}

namespace scene {

class CameraNode;
class Drawable;

// One shot of the production: drawables, a camera, a skylight with its
// shadow map and depth-of-field settings. Renders a shadow stage from the
// skylight, then a solid stage from the camera.
class SceneNode : public core::Node {
 public:
  SceneNode();

  core::TypedSlot<core::NodeType::Drawable, Drawable> drawables;
  core::TypedSlot<core::NodeType::Camera, CameraNode> camera;
  // "Shadow map size": half the width, height and depth of the box around
  // the camera's target that the skylight's shadow map covers, in world
  // units (not texels: the map is RenderTarget::kShadowMapSize a side).
  core::Vec3Slot shadowHalfExtent;
  core::Vec3Slot skylightDirection;
  core::Vec3Slot skylightColor;
  core::FloatSlot ambientFactor;
  core::FloatSlot shadowSpread;
  core::FloatSlot sampleSpread;
  core::FloatSlot dofEnabled;
  core::FloatSlot dofFocusDistance;
  core::FloatSlot dofBlur;
  // The scene time nodes this scene reaches; filled by Operate.
  core::Slot sceneTimes;

  void Operate() override;
  void SetTime(float time);
  void Render(render::RenderTarget& target, render::GlobalUniforms& globals);
  void HandleMessage(const core::NodeMessage& message) override;
};

}  // namespace scene
