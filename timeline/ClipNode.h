#pragma once

#include "core/Node.h"
#include "core/Slot.h"
#include "core/ValueSlot.h"

class SceneNode;

// Shows one scene on one track of the movie for a stretch of beat time.
class ClipNode : public Node {
 public:
  ClipNode();

  TypedSlot<NodeType::Scene, SceneNode> scene;
  FloatSlot startTime;
  FloatSlot clipLength;
  FloatSlot track;
  FloatSlot clearColorBuffer;
  FloatSlot clearDepthBuffer;
  FloatSlot copyToSecondaryBuffer;
  FloatSlot afterPostprocess;

  void HandleMessage(const NodeMessage& message) override;
};
