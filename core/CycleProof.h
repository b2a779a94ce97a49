#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace core {

class Node;
class Slot;

// Shows at once that a whole set of connections about to be made keeps the
// graph free of cycles, so each of them need not walk the graph again when
// it is made: the load of a large document makes tens of thousands. While
// the proof lives and holds, a connection it covers skips the walk. Any
// change it did not count on (another connection, a slot a node takes on)
// ends it, and the walks resume.
class CycleProof {
 public:
  // `connections`: each slot with a node it is about to take.
  explicit CycleProof(std::vector<std::pair<Slot*, Node*>> connections);
  ~CycleProof();
  CycleProof(const CycleProof&) = delete;
  CycleProof& operator=(const CycleProof&) = delete;

  bool Holds() const { return holds_; }
  // When it holds: every node the connections touch, each after all the
  // nodes it reads through them.
  const std::vector<Node*>& DependencyOrder() const { return order_; }

  // Whether the live proof covers connecting `node` to `slot`; anything
  // else ends it.
  static bool Covers(const Slot* slot, const Node* node);
  // A node took on a slot it did not have.
  static void SlotAdded();

 private:
  struct Step;
  bool Acyclic();
  Node* NextUpstream(Step& step) const;
  size_t FilterBit(const Slot* slot) const;
  bool MayHaveToCome(const Slot* slot) const;

  // The connections of a slot still to come: where they start in
  // `connections_`, and how many.
  std::pair<const std::pair<Slot*, Node*>*, size_t> ToCome(const Slot* slot) const;

  // Sorted, so lookups search it instead of a map that would miss the
  // cache on every one.
  std::vector<std::pair<Slot*, Node*>> connections_;
  std::vector<uint64_t> filter_;
  std::vector<Node*> order_;
  bool holds_ = false;
  CycleProof* previous_;
  static CycleProof* current_;
};

}  // namespace core
