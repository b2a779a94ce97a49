#pragma once

#include <vector>

class Node;
class Slot;

// Deletes a set of nodes as one change. A link between two nodes of the set
// is simply forgotten by both ends, as neither outlives the deletion: a node
// read by thousands of others, or a graph listing them all, would otherwise
// search and shrink its long list once for every one of them. Links to
// nodes outside the set come apart as any single deletion parts them, with
// the same messages to the survivors, heard once all are gone.
class NodeDeletion {
 public:
  static void DeleteTogether(const std::vector<Node*>& nodes);

  // True while a deletion of both is under way.
  static bool BothGo(const Node* a, const Node* b);
  // `slot` let go of a node of the deletion without telling it.
  static void SlotForgot(const Slot* slot);
  // Whether `slot` did: it holds none of the deletion's nodes, and may be
  // gone already, so a node must not ask it anything.
  static bool Forgot(const Slot* slot);
};
