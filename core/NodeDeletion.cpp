#include "core/NodeDeletion.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/MessageQueue.h"
#include "core/Node.h"
#include "core/Slot.h"

namespace {

// Each deletion marks its nodes with its own number: a deletion that a
// deleted node starts (a document deleting its own nodes) parts only the
// links inside its own set, and leaves those to the outer set's nodes to
// the ordinary way.
uint32_t lastDeletionMark = 0;

// How many nodes ahead of the parting the memory is asked for what it will
// read: enough for the answers to arrive while the nodes between are parted.
constexpr size_t kLookAhead = 8;
// A node read by many lists its readers in the order they were made, which
// the memory follows on its own; the first few are the ones worth asking for.
constexpr size_t kReadersAskedFor = 4;

}  // namespace

void NodeDeletion::AskForReaders(const Node* node) {
  const SlotSpan readers = node->referrers_.Span();
  for (size_t i = 0; i < readers.size() && i < kReadersAskedFor; ++i) {
    // A slot may straddle two cache lines, and parting reads it all.
    __builtin_prefetch(readers[i]);
    __builtin_prefetch(&readers[i]->multi_);
  }
}

void NodeDeletion::AskForReaderOwners(const Node* node) {
  const SlotSpan readers = node->referrers_.Span();
  for (size_t i = 0; i < readers.size() && i < kReadersAskedFor; ++i) {
    __builtin_prefetch(&readers[i]->owner_->deletionMark_);
  }
}

void NodeDeletion::PartLinksWithin(const std::vector<Node*>& nodes, uint32_t mark) {
  // A link inside the set is found at the node it reads, but parting it
  // reads its slot and the slot's owner, both anywhere in memory: asked for
  // in two steps ahead (the owner is known once the slot has arrived), those
  // reads overlap instead of waiting one after another.
  const size_t count = nodes.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + 2 * kLookAhead < count) AskForReaders(nodes[i + 2 * kLookAhead]);
    if (i + kLookAhead < count) AskForReaderOwners(nodes[i + kLookAhead]);
    nodes[i]->PartReferrersWithin(mark);
  }
}

void NodeDeletion::DeleteTogether(const std::vector<Node*>& nodes) {
  // 0 is every other node's mark: a number that wraps around skips it.
  if (++lastDeletionMark == 0) ++lastDeletionMark;
  const uint32_t mark = lastDeletionMark;
  for (Node* node : nodes) node->deletionMark_ = mark;
  // Every link inside the set is listed at the node it reads, so the nodes'
  // referrers name every slot with an end to part, and the many slots that
  // read nothing in the set are never visited.
  PartLinksWithin(nodes, mark);
  MessageQueue::Batch batch;
  // Later nodes tend to use earlier ones; going backwards wakes fewer of them.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    (*it)->DropSlotLists();
    delete *it;
  }
}
