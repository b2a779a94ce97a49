#include "core/NodeDeletion.h"

#include <unordered_set>

#include "core/MessageQueue.h"
#include "core/Node.h"

namespace {

struct Deletion {
  std::unordered_set<const Node*> nodes;
  std::unordered_set<const Slot*> forgetfulSlots;
};

// The deletion under way; one that a deleted node starts (a document
// deleting its own nodes) takes over until it ends.
Deletion* current = nullptr;

}  // namespace

void NodeDeletion::DeleteTogether(const std::vector<Node*>& nodes) {
  Deletion deletion{{nodes.begin(), nodes.end()}, {}};
  Deletion* outer = current;
  MessageQueue::Batch batch;
  current = &deletion;
  // Later nodes tend to use earlier ones; going backwards wakes fewer of them.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) delete *it;
  current = outer;
}

bool NodeDeletion::BothGo(const Node* a, const Node* b) {
  return current && current->nodes.count(a) && current->nodes.count(b);
}

void NodeDeletion::SlotForgot(const Slot* slot) { current->forgetfulSlots.insert(slot); }

bool NodeDeletion::Forgot(const Slot* slot) { return current && current->forgetfulSlots.count(slot); }
