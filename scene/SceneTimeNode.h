#pragma once

#include "core/ValueNode.h"

// The time since the start of the clip showing the scene; the scene sets it.
class SceneTimeNode : public StaticValueNode<NodeType::Float> {};
