#pragma once

#include "core/Node.h"
#include "core/ValueSlot.h"

namespace core {

// Document-wide settings: the tempo.
class PropertiesNode : public Node {
 public:
  static constexpr float kDefaultBpm = 135.0f;

  PropertiesNode();

  FloatSlot bpm;
};

}  // namespace core
