#pragma once

#include "core/Node.h"
#include "core/Slot.h"

namespace shaders {
class Pass;
}

namespace scene {

// A type of its own, so that a stage and a primitive type cannot change
// places in a call.
enum class RenderStage : int32_t { Shadow = 0, Solid = 1 };

// Which pass a drawable draws with in each stage.
class Material : public core::Node {
 public:
  Material();

  core::TypedSlot<core::NodeType::Pass, shaders::Pass> solidPass;
  core::TypedSlot<core::NodeType::Pass, shaders::Pass> shadowPass;

  shaders::Pass* GetPass(RenderStage stage) const;
  void HandleMessage(const core::NodeMessage& message) override;
};

}  // namespace scene
