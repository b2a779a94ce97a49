#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/SmallList.h"

namespace core {

class Node;

// Slot names are interned: one string per distinct name, kept for the whole
// run, and every slot of that name points at it. A plain pointer costs a
// slot nothing as it comes and goes, where a counted reference took a locked
// instruction each time, which stalled the deletion of large graphs.
using SlotName = const std::string*;
SlotName MakeSlotName(const char* name);

// An input of a node: one connection, or an ordered list of connections for
// a multi slot. Connections point upstream; every connected node lists the
// slot among its referrers.
class Slot {
 public:
  Slot(int32_t acceptedType, Node* owner, SlotName name, bool multi, bool input, bool dependency);
  // A slot that only hears of one node for its owner: unnamed, not one of
  // the owner's inputs and not a dependency of its update.
  static std::unique_ptr<Slot> Listener(int32_t acceptedType, Node* owner) {
    return std::make_unique<Slot>(acceptedType, owner, nullptr, false, false, false);
  }
  virtual ~Slot();
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

  virtual bool Connect(Node* node);
  virtual void Disconnect(Node* node);
  virtual void DisconnectAll(bool notify);
  virtual bool Accepts(int32_t type) const;
  virtual bool IsDefault() const;

  // The single connection resolved, or null.
  Node* GetNode() const;
  // Connection i of a multi slot, resolved; i < GetNodeCount().
  Node* GetNode(size_t i) const;
  size_t GetNodeCount() const { return nodes_.size(); }
  std::vector<Node*> GetConnections() const { return {nodes_.begin(), nodes_.end()}; }
  // Connection i of a multi slot as connected, not resolved.
  Node* GetConnection(size_t i) const { return nodes_[i]; }
  // The single connection as connected, not resolved.
  Node* GetConnectedNode() const { return node_; }
  SlotName GetName() const { return name_; }
  Node* GetOwner() const { return owner_; }
  bool IsMulti() const { return multi_; }
  int32_t GetAcceptedType() const { return acceptedType_; }

 protected:
  friend class Node;
  void Attach(Node* node);
  // Takes us off the node's referrers, unless it goes in our owner's
  // deletion: it has forgotten us then, and may be gone.
  void Detach(Node* node);
  // The same without asking, for a node that goes in no deletion: a value
  // slot's own default node.
  void Unlist(Node* node);
  void PostConnectionChanged(Node* source);
  // Logs and answers true when connecting `node` would make the owner depend
  // on itself.
  bool ClosesCycle(Node* node) const;
  // Whether a multi slot lists `node` already.
  bool AlreadyReads(const Node* node) const;

  Node* owner_;
  // A node that lists this slot as its own input besides the owner (a solid
  // material offers its stub's parameters), told when the slot goes.
  Node* offeredBy_ = nullptr;
  Node* node_ = nullptr;
  // A multi slot's connections; most hold one.
  SmallList<Node*, 1> nodes_;
  SlotName name_;
  int32_t acceptedType_;
  // Last, where they fill no gap of their own.
  bool multi_;
  // Set once the owner lists the slot, which it does until the slot dies.
  bool listedByOwner_ = false;
};

// A slot accepting nodes of type code N, handed out as T.
template <int32_t N, class T>
class TypedSlot : public Slot {
 public:
  TypedSlot(Node* owner, SlotName name, bool multi, bool input = true, bool dependency = true)
      : Slot(N, owner, name, multi, input, dependency) {}

  T* Get() const { return static_cast<T*>(GetNode()); }
  T* Get(size_t i) const { return static_cast<T*>(GetNode(i)); }
};

}  // namespace core
