#pragma once

#include "core/Node.h"
#include "core/Slot.h"

namespace core {

// Lists the nodes of one graph so every node of a document is reachable.
class Graph : public Node {
 public:
  Graph();

  Slot nodes;
};

}  // namespace core
