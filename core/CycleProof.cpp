#include "core/CycleProof.h"

#include <algorithm>
#include <tuple>

#include "core/GraphWalk.h"
#include "core/LookAhead.h"
#include "core/Node.h"
#include "core/Slot.h"

namespace core {

CycleProof* CycleProof::current_ = nullptr;

namespace {

// Most slots the walk passes have no connection to come; a bit per slot
// address, in a table that stays in the cache, answers that without a
// lookup in the larger map.
constexpr size_t kMinimumFilterBits = 1024;
constexpr size_t kFilterBitsPerConnection = 8;

const Slot* SlotOf(const std::pair<Slot*, Node*>& connection) { return connection.first; }
const Slot* SlotOf(const Slot* slot) { return slot; }

// The walk takes a slot's connections to come one after another, each to a
// node anywhere in memory, and reads the node and then its slots: what it
// will read of the nodes further down the list is asked for ahead, a step at
// a time.
void AskAheadOf(const std::pair<Slot*, Node*>* next, size_t count) {
  if (3 * kLookAhead < count) next[3 * kLookAhead].second->AskForNode();
  if (2 * kLookAhead < count) next[2 * kLookAhead].second->AskForSlotLists();
  if (kLookAhead < count) next[kLookAhead].second->AskForSlots();
}

}  // namespace

size_t CycleProof::FilterBit(const Slot* slot) const {
  uint64_t hash = reinterpret_cast<uintptr_t>(slot) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(hash >> 32) & (filter_.size() * 64 - 1);
}

bool CycleProof::MayHaveToCome(const Slot* slot) const {
  size_t bit = FilterBit(slot);
  return filter_[bit / 64] >> (bit % 64) & 1;
}

// One node on the walk's path and how far through its slots' connections,
// those made and those to come, the walk has gone.
struct CycleProof::Step {
  Node* node;
  size_t slot = 0;
  size_t connection = 0;
  // The slot's connections to come, found once its made ones are done.
  const std::pair<Slot*, Node*>* toCome = nullptr;
  size_t toComeCount = 0;
};

CycleProof::CycleProof(std::vector<std::pair<Slot*, Node*>> connections)
    : connections_(std::move(connections)), previous_(current_) {
  std::sort(connections_.begin(), connections_.end());
  size_t bits = kMinimumFilterBits;
  while (bits < kFilterBitsPerConnection * connections_.size()) bits *= 2;
  filter_.assign(bits / 64, 0);
  for (const auto& connection : connections_) {
    size_t bit = FilterBit(connection.first);
    filter_[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  holds_ = Acyclic();
  current_ = this;
}

CycleProof::~CycleProof() { current_ = previous_; }

bool CycleProof::Covers(const Slot* slot, const Node* node) {
  if (!current_ || !current_->holds_) return false;
  const auto& connections = current_->connections_;
  if (std::binary_search(connections.begin(), connections.end(),
                         std::pair<Slot*, Node*>(const_cast<Slot*>(slot), const_cast<Node*>(node)))) {
    return true;
  }
  current_->holds_ = false;
  return false;
}

std::pair<const std::pair<Slot*, Node*>*, size_t> CycleProof::ToCome(const Slot* slot) const {
  if (!MayHaveToCome(slot)) return {nullptr, 0};
  // Sorted by slot first, so a slot's connections lie together.
  auto [first, last] = std::equal_range(connections_.begin(), connections_.end(), slot,
                                        [](const auto& a, const auto& b) { return SlotOf(a) < SlotOf(b); });
  return {first == last ? nullptr : &*first, static_cast<size_t>(last - first)};
}

void CycleProof::SlotAdded() {
  if (current_) current_->holds_ = false;
}

Node* CycleProof::NextUpstream(Step& step) const {
  // The same edges the cycle check walks upward: every slot a node lists as
  // its own, with the connections it has and the ones it is about to take.
  const SlotSpan slots = step.node->OwnAndOfferedSlots();
  while (step.slot < slots.size()) {
    Slot* slot = slots[step.slot];
    // A value slot's own default node has no inputs, so no cycle runs
    // through it.
    size_t made = slot->IsMulti() ? slot->GetNodeCount() : (slot->GetConnectedNode() && !slot->IsDefault() ? 1 : 0);
    if (step.connection < made) {
      return slot->IsMulti() ? slot->GetConnection(step.connection++) : (++step.connection, slot->GetConnectedNode());
    }
    if (step.connection == made) std::tie(step.toCome, step.toComeCount) = ToCome(slot);
    size_t toCome = step.connection - made;
    if (toCome < step.toComeCount) {
      AskAheadOf(step.toCome + toCome, step.toComeCount - toCome);
      ++step.connection;
      return step.toCome[toCome].second;
    }
    ++step.slot;
    step.connection = 0;
  }
  return nullptr;
}

bool CycleProof::Acyclic() {
  // Depth first from every slot owner: a node met again while it is still on
  // the path closes a cycle.
  const uint32_t onPath = NextGraphWalkMark();
  const uint32_t done = NextGraphWalkMark();
  std::vector<Step> path;
  for (const auto& connection : connections_) {
    Node* root = connection.first->GetOwner();
    if (root->walkMark_ == done) continue;
    root->walkMark_ = onPath;
    path.push_back(Step{root});
    while (!path.empty()) {
      Node* next = NextUpstream(path.back());
      if (!next) {
        path.back().node->walkMark_ = done;
        order_.push_back(path.back().node);
        path.pop_back();
      } else if (next->walkMark_ == onPath) {
        order_.clear();
        return false;
      } else if (next->walkMark_ != done) {
        next->walkMark_ = onPath;
        path.push_back(Step{next});
      }
    }
  }
  return true;
}

}  // namespace core
