/*
 * Connects slots to the nodes they read and keeps both ends of each link in step: the slot holds
 * the node, and the node lists the slot among its referrers. A single slot holds one node, a multi
 * slot a list without duplicates. Connecting checks type and cycles before it alters anything,
 * then posts a message to the owner through the queue.
 */
#include "core/Slot.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "core/CycleProof.h"
#include "core/Logger.h"
#include "core/MessageQueue.h"
#include "core/Node.h"
#include "core/NodeDeletion.h"

namespace core {

// Equal names give the same pointer, and growing the set does not move its strings, so the pointer
// stays valid.
SlotName MakeSlotName(const char* name) {
  // Names are made on the main thread, while node classes register before
  // main and while stubs load; the set outlives every slot, so it is never
  // destroyed.
  static std::unordered_set<std::string>* const names = new std::unordered_set<std::string>;
  return &*names->emplace(name).first;
}

namespace {
SlotName UnnamedSlot() {
  static const SlotName name = MakeSlotName("");
  return name;
}
}  // namespace

Slot::Slot(int32_t acceptedType, Node* owner, SlotName name, bool multi, bool input, bool dependency)
    : owner_(owner), name_(name ? name : UnnamedSlot()), acceptedType_(acceptedType), multi_(multi) {
  owner_->AddSlot(this, input, dependency);
  if (input) MessageQueue::Get().Post(nullptr, owner_, MessageKind::SlotAdded, this);
}

// Disconnects without a message, then leaves the lists of the owner and of the node offering this
// slot, so neither keeps a pointer to it.
Slot::~Slot() {
  Slot::DisconnectAll(false);
  owner_->ForgetSlot(this);
  if (offeredBy_) offeredBy_->ForgetSlot(this);
}

bool Slot::AlreadyReads(const Node* node) const {
  // Whichever list is shorter answers: a slot of many children, or a child
  // many slots list.
  if (nodes_.size() <= node->GetReferrers().size())
    return std::find(nodes_.begin(), nodes_.end(), node) != nodes_.end();
  return node->IsReadBy(this);
}

// Null empties a single slot but is refused by a multi slot. A repeated node is refused by a multi
// slot, while a single slot reports success and posts nothing.
bool Slot::Connect(Node* node) {
  if (node && !Accepts(node->GetType())) return false;
  if (multi_) {
    if (!node || AlreadyReads(node)) return false;
    if (ClosesCycle(node)) return false;
    nodes_.push_back(node);
    Attach(node);
    PostConnectionChanged(node);
    return true;
  }
  if (node == node_) return true;
  // Tested before the old node is detached, so a refused connection leaves the slot as it was.
  if (node && ClosesCycle(node)) return false;
  if (node_) Detach(node_);
  node_ = node;
  if (node_) Attach(node_);
  PostConnectionChanged(node);
  return true;
}

void Slot::Disconnect(Node* node) {
  if (!multi_) {
    DisconnectAll(true);
    return;
  }
  auto found = std::find(nodes_.begin(), nodes_.end(), node);
  if (found == nodes_.end()) {
    Logger::Print(LogLevel::Error, L"[Slot::Disconnect():123]: ", "Node was not found.");
    return;
  }
  Detach(node);
  nodes_.erase(found);
  PostConnectionChanged(node);
}

// However many nodes are let go, at most one message is posted, with a null source.
void Slot::DisconnectAll(bool notify) {
  if (multi_) {
    for (Node* node : nodes_) Detach(node);
    nodes_.clear();
  } else if (node_) {
    Detach(node_);
    node_ = nullptr;
  }
  if (notify) PostConnectionChanged(nullptr);
}

bool Slot::Accepts(int32_t type) const { return acceptedType_ == NodeType::Any || acceptedType_ == type; }

bool Slot::IsDefault() const { return false; }

Node* Slot::GetNode() const { return node_ ? node_->Resolve() : nullptr; }

// `i` must be below the number of connected nodes; it is not checked.
Node* Slot::GetNode(size_t i) const { return nodes_[i]->Resolve(); }

void Slot::Attach(Node* node) { node->referrers_.push_back({this, owner_}); }

// A node going in the same deletion as the owner may already be gone, so its referrers must not be
// touched.
void Slot::Detach(Node* node) {
  if (!NodeDeletion::Within(owner_, node)) Unlist(node);
}

void Slot::Unlist(Node* node) {
  node->referrers_.RemoveIf([this](const Referrer& referrer) { return referrer.slot == this; });
}

void Slot::PostConnectionChanged(Node* source) {
  MessageQueue::Get().Post(source, owner_, MessageKind::ConnectionChanged, this);
}

// The owner would come to depend on `node`, so a cycle arises when `node` is the owner or already
// depends on it. If B reads A, connecting B to a slot of A is refused. A covering proof is asked
// first because it spares the graph walk.
bool Slot::ClosesCycle(Node* node) const {
  if (CycleProof::Covers(this, node) || !Node::IsDownstream(owner_, node)) return false;
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"Slot::ClosesCycle"),
                "Connection of %s to slot '%s' of %s refused: the graph would depend on itself.",
                node->Describe().c_str(), name_->c_str(), owner_->Describe().c_str());
  return true;
}

}  // namespace core
