#include "core/NodeDeletion.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "core/LookAhead.h"
#include "core/MessageQueue.h"
#include "core/Node.h"
#include "core/ValueSlot.h"

namespace core {

namespace {

uint32_t lastDeletionMark = 0;
// The innermost deletion under way; each knows the one it runs in.
NodeDeletion* current = nullptr;

// At most half the places are taken, so a search ends after a few.
constexpr size_t kPlacesPerNode = 2;
constexpr size_t kFewestPlaces = 16;
// Fibonacci hashing: node addresses differ in their middle bits, which the
// multiplication carries up to the top ones the place is taken from.
constexpr uint64_t kAddressSpread = 0x9E3779B97F4A7C15ull;
// Most slots are value slots, whose default node follows the slot's own
// fields and goes with it.
constexpr size_t kUsualSlotBytes = sizeof(Vec4Slot);

}  // namespace

NodeDeletion::NodeDeletion(const std::vector<Node*>& nodes)
    // 0 is every other node's mark: a number that wraps around skips it.
    : mark_(++lastDeletionMark == 0 ? ++lastDeletionMark : lastDeletionMark), outer_(current) {
  const size_t places = std::bit_ceil(std::max(kFewestPlaces, nodes.size() * kPlacesPerNode));
  places_.assign(places, nullptr);
  shift_ = 64 - std::countr_zero(places);
  for (const Node* node : nodes) {
    size_t place = PlaceOf(node);
    while (places_[place] && places_[place] != node) place = (place + 1) & (places_.size() - 1);
    places_[place] = node;
  }
  current = this;
}

NodeDeletion::~NodeDeletion() { current = outer_; }

size_t NodeDeletion::PlaceOf(const Node* node) const {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(node) * kAddressSpread) >> shift_);
}

bool NodeDeletion::Covers(const Node* node) const {
  for (size_t place = PlaceOf(node);; place = (place + 1) & (places_.size() - 1)) {
    if (places_[place] == node) return true;
    if (!places_[place]) return false;
  }
}

const NodeDeletion* NodeDeletion::Of(const Node* node) {
  if (node->deletionMark_ == 0) return nullptr;
  for (const NodeDeletion* deletion = current; deletion; deletion = deletion->outer_) {
    if (deletion->mark_ == node->deletionMark_) return deletion;
  }
  return nullptr;
}

bool NodeDeletion::Within(const Node* owner, const Node* node) {
  const NodeDeletion* deletion = Of(owner);
  return deletion && deletion->Covers(node);
}

void NodeDeletion::ForgetReadersWithin(Node* node) {
  const NodeDeletion* deletion = Of(node);
  if (!deletion) return;
  node->referrers_.RemoveIf([deletion](const Referrer& referrer) { return deletion->Covers(referrer.owner); });
}

void NodeDeletion::DeleteAll(const std::vector<Node*>& nodes) const {
  // Later nodes tend to use earlier ones; going backwards wakes fewer of them.
  // Each node's slots are read as it goes, through the node and its lists,
  // all scattered through memory: asked for some nodes ahead, their reads
  // overlap instead of waiting one after another.
  const size_t count = nodes.size();
  auto fromLast = [&](size_t i) { return nodes[count - 1 - i]; };
  VisitLookingAhead(
      count, [&](size_t i) { fromLast(i)->AskForNode(); }, [&](size_t i) { fromLast(i)->AskForSlotLists(); },
      [&](size_t i) { fromLast(i)->AskForSlots(kUsualSlotBytes); },
      [&](size_t i) {
        Node* node = fromLast(i);
        // Marked only as it goes: only a node going, and its slots, ask
        // which deletion they go in.
        node->deletionMark_ = mark_;
        node->DropSlotLists();
        delete node;
      });
}

void NodeDeletion::DeleteTogether(const std::vector<Node*>& nodes) {
  MessageQueue::Batch batch;
  const NodeDeletion deletion(nodes);
  deletion.DeleteAll(nodes);
}

}  // namespace core
