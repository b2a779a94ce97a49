#pragma once

#include "core/Node.h"
#include "core/Slot.h"
#include "core/ValueSlot.h"

class RenderTarget;
class SceneNode;
struct GlobalUniforms;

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

  // Draws the clip's scene at clip-local time, after its copy and clears.
  void Draw(RenderTarget& target, GlobalUniforms& globals, float clipTime);
  void HandleMessage(const NodeMessage& message) override;
};
