#pragma once

#include "core/Graph.h"
#include "core/Node.h"
#include "core/Slot.h"

class MovieNode;
class PropertiesNode;

// The root of a loaded document.
class Document : public Node {
 public:
  Document();

  TypedSlot<NodeType::Graph, Graph> graphs;
  TypedSlot<NodeType::Movie, MovieNode> movie;
  TypedSlot<NodeType::Properties, PropertiesNode> properties;
};
