#pragma once

#include <cstdint>
#include <vector>

class Node;
class Slot;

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
  // Drops the referrers owned by nodes of the deletion numbered `mark`; the
  // first time one of those slots is met, it parts its own end from every
  // node of the deletion.
  static void PartReferrersWithin(Node* node, uint32_t mark);
  static void AskForSlot(const Slot* slot);
  static void AskForOwner(const Slot* slot);
  static void AskForReaders(const Node* node);
  static void AskForReaderOwners(const Node* node);
};
