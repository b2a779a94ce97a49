#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Math.h"
#include "core/NodeMessage.h"
#include "core/NodeType.h"
#include "core/SmallList.h"

namespace core {

class NodeClass;
class Slot;

using SlotSpan = std::span<Slot* const>;

// A slot reading a node, with the node that owns the slot. A deletion tells
// the links inside it by their owners alone: reading each slot, anywhere in
// a large document, cost it more than all else it does.
struct Referrer {
  Slot* slot;
  Node* owner;
};
using ReferrerSpan = std::span<const Referrer>;

namespace CollectMode {
enum : int32_t { Inputs = 0, Dependencies = 1 };
}

// A node of the dataflow graph. Outputs are computed lazily in Operate when
// a reader brings the node up to date; changes are pushed downstream as
// messages, and each node decides in HandleMessage what they mean for it.
class Node {
 public:
  explicit Node(int32_t type);
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  virtual Node* Resolve();
  virtual void Operate();
  virtual void HandleMessage(const NodeMessage& message);
  virtual void SetName(const std::string& name);
  virtual const std::string& GetName() const;
  virtual void SetPosition(float x, float y);
  virtual Vec2 GetPosition() const;

  int32_t GetType() const { return type_; }
  // Where a loaded node came from, so messages can point into the document:
  // its class, its id there and the file, when it was read from one.
  void SetOrigin(const NodeClass* nodeClass, int32_t documentId, const std::string* file = nullptr);
  // A node read from a file that is not a document (a library stub).
  void SetFile(const std::string* file);
  // "Clip 5" for a loaded node, its name (or its type code) otherwise.
  std::string Describe() const;
  bool IsFromDocument() const { return origin_ && origin_->nodeClass; }
  const NodeClass* GetNodeClass() const { return origin_ ? origin_->nodeClass : nullptr; }
  int32_t GetDocumentId() const { return documentId_; }
  // The file the node was read from, or null.
  const std::string* GetFile() const { return origin_ ? origin_->file : nullptr; }
  // Worked out when asked, after connections changed: a node given many
  // slots at once (a stub of many parameters) works it out once, not once
  // per slot.
  bool IsReady() {
    if (readinessStale_) RecomputeReadiness();
    return ready_;
  }
  bool IsUpToDate() const { return upToDate_; }
  void Update();
  void Notify(int32_t kind);
  static void CollectNodes(Node* root, std::vector<Node*>& out, int32_t mode);
  // `root` and every node that reads it, directly or through others.
  static void CollectReaders(Node* root, std::vector<Node*>& out);
  // How many times any node has operated through Update: a graph at rest
  // adds nothing to it.
  static uint64_t OperationCount() { return operationCount; }

  void AddSlot(Slot* slot, bool input, bool dependency);
  void ClearSlots();
  SlotSpan GetInputSlots() const;
  SlotSpan GetDependencySlots() const;
  ReferrerSpan GetReferrers() const { return referrers_.Span(); }
  bool IsReadBy(const Slot* slot) const;
  // A load finds and connects the slots of tens of thousands of nodes
  // spread through memory. These ask ahead (core/LookAhead.h) for what that
  // reads, a step at a time: each reads what the one before asked for.
  void AskForNode() const;
  void AskForSlotLists() const;
  void AskForSlots() const;
  // Each slot's first `bytesEach`, for a walk that reads on past the Slot
  // part (a value slot's default node follows it).
  void AskForSlots(size_t bytesEach) const;

 protected:
  void ClearUpToDate() { upToDate_ = false; }

 private:
  friend class Slot;
  friend class MessageQueue;
  friend class CycleProof;
  friend class NodeDeletion;
  void RecomputeReadiness();
  // Our own slots and the ones we offer as ours: the edges cycle checks walk.
  SlotSpan OwnAndOfferedSlots() const;
  void ForgetSlot(const Slot* slot);
  // Forgets every slot listed, so our own ones need not take themselves off
  // our lists one by one as they die.
  void DropSlotLists();
  // True when `target` is `from` or depends on it, through any slot.
  static bool IsDownstream(Node* from, Node* target);

  static uint64_t operationCount;

  // What a deletion and the message queue read of every node comes first,
  // close to the start of the object; the sizes are ordered so that no
  // field leaves a gap before the next.
  int32_t type_;
  bool ready_ = true;
  bool readinessStale_ = false;
  bool upToDate_ = false;
  // Set while the node updates its inputs and operates, so a handler that
  // asks for an update meanwhile cannot make it operate twice at once.
  bool updating_ = false;
  // The number of the deletion this node is going in, set as it goes, or 0.
  uint32_t deletionMark_ = 0;
  // Messages waiting in the queue for this node.
  uint32_t queuedMessages_ = 0;
  // Most nodes are listed by their graph and read by one slot.
  SmallList<Referrer, 2> referrers_;
  // Most nodes are the values inside other nodes' slots, with no name and
  // no slots of their own: what only some nodes have is kept apart, so the
  // many small ones stay small and a large graph keeps more of itself in
  // the cache.
  struct SlotLists;
  std::unique_ptr<SlotLists> slotLists_;
  std::unique_ptr<std::string> name_;
  // Marks nodes seen by the current graph walk, so walks need no visited set.
  uint32_t walkMark_ = 0;
  int32_t documentId_ = 0;
  // Interned: a load makes one per class and file, and a node stays as small.
  struct Origin {
    const NodeClass* nodeClass;
    const std::string* file;
    auto operator<=>(const Origin&) const = default;
  };
  static const Origin* InternOrigin(const NodeClass* nodeClass, const std::string* file);
  const Origin* origin_ = nullptr;
  Vec2 position_{0, 0};
};

}  // namespace core
