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

}  // namespace

void NodeDeletion::DeleteTogether(const std::vector<Node*>& nodes) {
  // 0 is every other node's mark: a number that wraps around skips it.
  if (++lastDeletionMark == 0) ++lastDeletionMark;
  const uint32_t mark = lastDeletionMark;
  for (Node* node : nodes) node->deletionMark_ = mark;
  // Every link inside the set is listed at the node it reads, so the nodes'
  // referrers name every slot with an end to part, and the many slots that
  // read nothing in the set are never visited.
  for (Node* node : nodes) node->PartReferrersWithin(mark);
  MessageQueue::Batch batch;
  // Later nodes tend to use earlier ones; going backwards wakes fewer of them.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    (*it)->DropSlotLists();
    delete *it;
  }
}
