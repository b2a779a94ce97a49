#pragma once

#include <string>
#include <vector>

#include "core/Graph.h"
#include "core/Node.h"
#include "core/Slot.h"

namespace timeline {
class MovieNode;
}

namespace core {

class PropertiesNode;

// The root of a loaded document. It owns every node its load created, so
// a document can be replaced while the player runs.
class Document : public Node {
 public:
  Document();
  ~Document() override;

  // Takes the nodes; `this` among them is skipped.
  void Adopt(const std::vector<Node*>& nodes);
  const std::vector<Node*>& GetOwned() const { return owned_; }
  // The production's files its entries read payloads from (images, models
  // and their buffers, stub files), relative to the production's folder.
  void SetNamedFiles(std::vector<std::string> files) { namedFiles_ = std::move(files); }
  const std::vector<std::string>& GetNamedFiles() const { return namedFiles_; }

  TypedSlot<NodeType::Graph, Graph> graphs;
  TypedSlot<NodeType::Movie, timeline::MovieNode> movie;
  TypedSlot<NodeType::Properties, PropertiesNode> properties;

 private:
  std::vector<Node*> owned_;
  std::vector<std::string> namedFiles_;
};

// Deletes the nodes as one change: what their removal tells the survivors is
// heard once all are gone.
void DeleteNodes(const std::vector<Node*>& nodes);

}  // namespace core
