#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {

class Node;

// Deletes a set of nodes as one change. A link between two nodes of the set
// is left as it is at both ends, as neither outlives the deletion: parting
// such links first read the slot at the far end of each, anywhere in a large
// document, and a node read by thousands of others, or a graph listing them
// all, searched and shrank its long list once for every one of them. A node
// that goes tells its readers that go with it by their owners alone and
// forgets them; a slot that goes leaves alone the nodes of its owner's
// deletion. Links to nodes outside the set come apart as any single deletion
// parts them, with the same messages to the survivors, heard once all are
// gone.
class NodeDeletion {
 public:
  static void DeleteTogether(const std::vector<Node*>& nodes);
  // True when `node` goes in the deletion `owner` goes in: `node` may be
  // gone already, so only its address is looked at.
  static bool Within(const Node* owner, const Node* node);
  // Drops the referrers of `node` owned by nodes of its own deletion.
  static void ForgetReadersWithin(Node* node);

 private:
  explicit NodeDeletion(const std::vector<Node*>& nodes);
  ~NodeDeletion();
  NodeDeletion(const NodeDeletion&) = delete;
  NodeDeletion& operator=(const NodeDeletion&) = delete;

  void DeleteAll(const std::vector<Node*>& nodes) const;
  bool Covers(const Node* node) const;
  size_t PlaceOf(const Node* node) const;
  // The deletion `node` goes in, or null.
  static const NodeDeletion* Of(const Node* node);

  // The deletion's number, on each of its nodes as it goes: a deletion that
  // a deleted node starts (a document deleting its own nodes) is told from
  // the one it runs in.
  const uint32_t mark_;
  NodeDeletion* const outer_;
  // The nodes by address, in open addressing: small enough to stay in the
  // cache, where the nodes of a large document do not.
  std::vector<const Node*> places_;
  int shift_;
};

}  // namespace core
