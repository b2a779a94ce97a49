#include "core/NodeDeletion.h"

#include <cstdint>
#include <vector>

#include "core/LookAhead.h"
#include "core/MessageQueue.h"
#include "core/Node.h"
#include "core/Slot.h"

namespace {

// Each deletion marks its nodes with its own number: a deletion that a
// deleted node starts (a document deleting its own nodes) parts only the
// links inside its own set, and leaves those to the outer set's nodes to
// the ordinary way.
uint32_t lastDeletionMark = 0;

// Most nodes have one or two readers. Only the first few of each node's are
// asked for ahead of the node: the walk over a long list asks for the rest
// itself.
constexpr size_t kReadersAskedFor = 4;

}  // namespace

// Parting reads all of it.
void NodeDeletion::AskForSlot(const Slot* slot) { AskMemoryFor(slot, sizeof(Slot)); }

void NodeDeletion::AskForOwner(const Slot* slot) { AskMemoryFor(&slot->owner_->deletionMark_); }

void NodeDeletion::AskForReaders(const Node* node) {
  const SlotSpan readers = node->referrers_.Span();
  for (size_t i = 0; i < readers.size() && i < kReadersAskedFor; ++i) AskForSlot(readers[i]);
}

void NodeDeletion::AskForReaderOwners(const Node* node) {
  const SlotSpan readers = node->referrers_.Span();
  for (size_t i = 0; i < readers.size() && i < kReadersAskedFor; ++i) AskForOwner(readers[i]);
}

void NodeDeletion::PartLinksWithin(const std::vector<Node*>& nodes) {
  // A link inside the set is found at the node it reads, but parting it
  // reads its slot and the slot's owner, both anywhere in memory. Each read
  // follows an address the one before brought: asked for in three steps
  // ahead (the node's list of readers, their slots, the slots' owners),
  // those reads overlap instead of waiting one after another. A large
  // document no longer fits the cache, nor its pages the address
  // translation's, once its nodes have all been marked.
  VisitLookingAhead(
      nodes.size(), [&](size_t i) { nodes[i]->AskForNode(); }, [&](size_t i) { AskForReaders(nodes[i]); },
      [&](size_t i) { AskForReaderOwners(nodes[i]); }, [&](size_t i) { PartReferrersWithin(nodes[i]); });
  PartPartlyMet();
}

void NodeDeletion::PartReferrersWithin(Node* node) {
  // Parting a slot changes no node of the deletion's referrers (a value slot
  // falls back on its own default), so it is done here, while the slot is
  // still in the cache. A node read by thousands has them all over memory:
  // they are asked for ahead as the nodes are.
  Slot** readers = node->referrers_.data();
  size_t kept = 0;
  VisitLookingAhead(
      node->referrers_.size(), [&](size_t i) { AskForSlot(readers[i]); }, [&](size_t i) { AskForOwner(readers[i]); },
      [&](size_t i) {
        Slot* slot = readers[i];
        if (slot->owner_->deletionMark_ != mark_) {
          readers[kept++] = slot;
        } else {
          PartWithin(slot);
        }
      });
  node->referrers_.Truncate(kept);
}

void NodeDeletion::PartWithin(Slot* slot) {
  const bool firstMet = slot->partedIn_ != mark_;
  if (firstMet) {
    slot->partedIn_ = mark_;
    slot->linksWithin_ = 0;
  }
  if (!slot->multi_) {
    // Its one link is to the node at hand.
    if (firstMet) slot->PartFrom(mark_);
    return;
  }
  // A node's referrers name a slot once for each of its links to the node,
  // so once a multi slot has been met as often as it has links, every node
  // it reads goes: a graph listing the whole deletion is emptied without
  // fetching again thousands of nodes that no longer fit the cache.
  if (++slot->linksWithin_ == slot->nodes_.size()) {
    slot->nodes_.Truncate(0);
  } else if (firstMet) {
    partlyMet_.push_back(slot);
  }
}

void NodeDeletion::PartPartlyMet() {
  for (Slot* slot : partlyMet_) {
    if (!slot->nodes_.empty()) slot->PartFrom(mark_);
  }
}

void NodeDeletion::DeleteTogether(const std::vector<Node*>& nodes) {
  // 0 is every other node's mark: a number that wraps around skips it.
  if (++lastDeletionMark == 0) ++lastDeletionMark;
  NodeDeletion deletion(lastDeletionMark);
  for (Node* node : nodes) node->deletionMark_ = deletion.mark_;
  // Every link inside the set is listed at the node it reads, so the nodes'
  // referrers name every slot with an end to part, and the many slots that
  // read nothing in the set are never visited.
  deletion.PartLinksWithin(nodes);
  MessageQueue::Batch batch;
  // Later nodes tend to use earlier ones; going backwards wakes fewer of them.
  // Each node's slots are read as it goes, through the node and its lists:
  // asked for ahead like the links above.
  const size_t count = nodes.size();
  auto fromLast = [&](size_t i) { return nodes[count - 1 - i]; };
  VisitLookingAhead(
      count, [&](size_t i) { fromLast(i)->AskForNode(); }, [&](size_t i) { fromLast(i)->AskForSlotLists(); },
      [&](size_t i) { fromLast(i)->AskForSlots(); },
      [&](size_t i) {
        Node* node = fromLast(i);
        node->DropSlotLists();
        delete node;
      });
}
