#pragma once

#include "core/ValueNode.h"

namespace timeline {

// The beat time of the frame loop, set once per frame through FrameCallbacks
// for exactly as long as the node exists.
class GlobalTimeNode : public core::StaticValueNode<core::NodeType::Float> {
 public:
  GlobalTimeNode();
  ~GlobalTimeNode() override;

 private:
  static void OnFrame(void* target, float time);
};

}  // namespace timeline
