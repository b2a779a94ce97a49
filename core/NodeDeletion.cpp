#include "core/NodeDeletion.h"

#include <cstdint>
#include <vector>

#include "core/MessageQueue.h"
#include "core/Node.h"

namespace {

// Addresses in open-addressed storage: tens of thousands of nodes are asked
// about several times each, and a node per entry would miss the cache on
// every question.
class AddressSet {
 public:
  explicit AddressSet(size_t expected) {
    size_t capacity = kFirstCapacity;
    while (capacity < expected * 2) capacity *= 2;
    table_.assign(capacity, 0);
  }
  void Insert(const void* address) {
    if ((count_ + 1) * 2 > table_.size()) Grow();
    const auto key = reinterpret_cast<uintptr_t>(address);
    for (size_t i = SlotOf(key);; i = (i + 1) & (table_.size() - 1)) {
      if (table_[i] == key) return;
      if (table_[i] == 0) {
        table_[i] = key;
        ++count_;
        return;
      }
    }
  }
  bool Contains(const void* address) const {
    const auto key = reinterpret_cast<uintptr_t>(address);
    for (size_t i = SlotOf(key);; i = (i + 1) & (table_.size() - 1)) {
      if (table_[i] == key) return true;
      if (table_[i] == 0) return false;
    }
  }

 private:
  static constexpr size_t kFirstCapacity = 64;  // a power of two
  size_t SlotOf(uintptr_t key) const {
    uint64_t hash = key * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(hash ^ (hash >> 29)) & (table_.size() - 1);
  }
  void Grow() {
    std::vector<uintptr_t> old(table_.size() * 2, 0);
    old.swap(table_);
    count_ = 0;
    for (uintptr_t key : old) {
      if (key) Insert(reinterpret_cast<const void*>(key));
    }
  }
  std::vector<uintptr_t> table_;
  size_t count_ = 0;
};

struct Deletion {
  AddressSet nodes;
  AddressSet forgetfulSlots;
};

// The deletion under way; one that a deleted node starts (a document
// deleting its own nodes) takes over until it ends.
Deletion* current = nullptr;

}  // namespace

void NodeDeletion::DeleteTogether(const std::vector<Node*>& nodes) {
  Deletion deletion{AddressSet(nodes.size()), AddressSet(nodes.size())};
  for (const Node* node : nodes) deletion.nodes.Insert(node);
  Deletion* outer = current;
  MessageQueue::Batch batch;
  current = &deletion;
  // Later nodes tend to use earlier ones; going backwards wakes fewer of them.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) delete *it;
  current = outer;
}

bool NodeDeletion::BothGo(const Node* a, const Node* b) {
  return current && current->nodes.Contains(a) && current->nodes.Contains(b);
}

void NodeDeletion::SlotForgot(const Slot* slot) { current->forgetfulSlots.Insert(slot); }

bool NodeDeletion::Forgot(const Slot* slot) { return current && current->forgetfulSlots.Contains(slot); }
