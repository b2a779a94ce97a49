#include "core/CycleProof.h"

#include <algorithm>

#include "core/GraphWalk.h"
#include "core/Node.h"
#include "core/Slot.h"

CycleProof* CycleProof::current_ = nullptr;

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
  holds_ = Acyclic();
  current_ = this;
}

CycleProof::~CycleProof() { current_ = previous_; }

bool CycleProof::Covers(const Slot* slot, const Node* node) {
  if (!current_ || !current_->holds_) return false;
  const auto& connections = current_->connections_;
  auto found = std::lower_bound(
      connections.begin(), connections.end(), std::make_pair(slot, node),
      [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : a.second < b.second; });
  if (found != connections.end() && found->first == slot && found->second == node) return true;
  current_->holds_ = false;
  return false;
}

void CycleProof::SlotAdded() {
  if (current_) current_->holds_ = false;
}

Node* CycleProof::NextUpstream(Step& step) const {
  // The same edges the cycle check walks upward: every slot a node lists as
  // its own, with the connections it has and the ones it is about to take.
  const std::vector<Slot*>& slots = step.node->slots_;
  while (step.slot < slots.size()) {
    Slot* slot = slots[step.slot];
    size_t made = slot->IsMulti() ? slot->GetNodeCount() : (slot->GetConnectedNode() ? 1 : 0);
    if (step.connection < made) {
      return slot->IsMulti() ? slot->GetConnection(step.connection++) : (++step.connection, slot->GetConnectedNode());
    }
    if (step.connection == made) {
      auto first = std::lower_bound(connections_.begin(), connections_.end(), slot,
                                    [](const auto& connection, const Slot* s) { return connection.first < s; });
      auto last = first;
      while (last != connections_.end() && last->first == slot) ++last;
      step.toCome = first == connections_.end() ? nullptr : &*first;
      step.toComeCount = static_cast<size_t>(last - first);
    }
    size_t toCome = step.connection - made;
    if (toCome < step.toComeCount) {
      ++step.connection;
      return step.toCome[toCome].second;
    }
    ++step.slot;
    step.connection = 0;
  }
  return nullptr;
}

bool CycleProof::Acyclic() const {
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
        path.pop_back();
      } else if (next->walkMark_ == onPath) {
        return false;
      } else if (next->walkMark_ != done) {
        next->walkMark_ = onPath;
        path.push_back(Step{next});
      }
    }
  }
  return true;
}
