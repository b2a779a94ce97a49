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
  explicit NodeDeletion(uint32_t mark) : mark_(mark) {}
  void PartLinksWithin(const std::vector<Node*>& nodes);
  // Drops the referrers owned by nodes of the deletion and parts those
  // slots' own ends.
  void PartReferrersWithin(Node* node);
  // The slot, owned by a node of the deletion, reads the node at hand, also
  // of the deletion.
  void PartWithin(Slot* slot);
  // Parts the multi slots not all of whose links were met, as they also
  // read nodes that stay, from the nodes of the deletion alone.
  void PartPartlyMet();
  static void AskForSlot(const Slot* slot);
  static void AskForOwner(const Slot* slot);
  static void AskForReaders(const Node* node);
  static void AskForReaderOwners(const Node* node);

  // The deletion's number, on its nodes and on the slots it has met.
  const uint32_t mark_;
  std::vector<Slot*> partlyMet_;
};
