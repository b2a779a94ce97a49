#pragma once

#include <cstdint>
#include <vector>

class Node;

// Deletes a set of nodes as one change. Before any node goes, every link
// between two nodes of the set is parted at both ends without a word, as
// neither outlives the deletion: a node read by thousands of others, or a
// graph listing them all, would otherwise search and shrink its long list
// once for every one of them. Links to nodes outside the set come apart as
// any single deletion parts them, with the same messages to the survivors,
// heard once all are gone.
class NodeDeletion {
 public:
  static void DeleteTogether(const std::vector<Node*>& nodes);

 private:
  static void PartLinksWithin(const std::vector<Node*>& nodes, uint32_t mark);
  static void AskForReaders(const Node* node);
  static void AskForReaderOwners(const Node* node);
};
