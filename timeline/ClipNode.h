#pragma once

#include "core/Node.h"
#include "core/Slot.h"
#include "core/ValueSlot.h"

namespace render {
class RenderTarget;
}
namespace scene {
class SceneNode;
}
namespace render {
struct GlobalUniforms;
}

namespace timeline {

// Shows one scene on one track of the movie for a stretch of beat time.
class ClipNode : public core::Node {
 public:
  ClipNode();

  core::TypedSlot<core::NodeType::Scene, scene::SceneNode> scene;
  core::FloatSlot startTime;
  core::FloatSlot clipLength;
  core::FloatSlot track;
  core::FloatSlot clearColorBuffer;
  core::FloatSlot clearDepthBuffer;
  core::FloatSlot copyToSecondaryBuffer;
  core::FloatSlot afterPostprocess;

  // Draws the clip's scene at clip-local time, after its copy and clears.
  void Draw(render::RenderTarget& target, render::GlobalUniforms& globals, float clipTime);
  void HandleMessage(const core::NodeMessage& message) override;
};

}  // namespace timeline
