#pragma once

#include "core/Node.h"
#include "core/Slot.h"

class Pass;

// A type of its own, so that a stage and a primitive type cannot change
// places in a call.
enum class RenderStage : int32_t { Shadow = 0, Solid = 1 };

// Which pass a drawable draws with in each stage.
class Material : public Node {
 public:
  Material();

  TypedSlot<NodeType::Pass, Pass> solidPass;
  TypedSlot<NodeType::Pass, Pass> shadowPass;

  Pass* GetPass(RenderStage stage) const;
  void HandleMessage(const NodeMessage& message) override;
};
