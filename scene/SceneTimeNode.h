#pragma once

#include "core/ValueNode.h"

namespace scene {

// The time since the start of the clip showing the scene; the scene sets it.
class SceneTimeNode : public core::StaticValueNode<core::NodeType::Float> {};

}  // namespace scene
