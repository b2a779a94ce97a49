#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/NodeMessage.h"

namespace core {

// The process-wide queue through which nodes tell their dependants about
// changes. A post made outside message handling drains the queue at once,
// with every message it causes; a post made from a handler only queues.
class MessageQueue {
 public:
  // Holds every post made while it lives and handles them when it ends, so
  // a node can finish changing itself before anyone hears of it.
  class Batch {
   public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    bool active_;
  };

  static MessageQueue& Get();

  void Post(Node* source, Node* target, int32_t kind, Slot* slot);
  void RemoveMessagesTo(Node* target);
  bool IsDraining() const { return draining_; }
  bool IsPending(const NodeMessage& message) const;

 private:
  struct Key {
    uintptr_t target;
    uintptr_t source;
    uintptr_t slot;
    int32_t kind;
    bool operator==(const Key& other) const = default;
  };
  // The keys of the waiting messages, open-addressed in storage that is
  // kept from one drain to the next, so steady frames allocate nothing.
  class PendingKeys {
   public:
    bool Insert(const Key& key);  // false when already there
    void Erase(const Key& key);
    bool Contains(const Key& key) const;
    // With nothing pending: empties the table, and shrinks one that a burst
    // (a large document loading or going) made bigger than `largest`.
    void Clear(size_t largest);

   private:
    enum class State : uint8_t { Empty, Full, Erased };
    struct Entry {
      Key key;
      State state;
    };
    size_t Find(const Key& key) const;  // the entry holding key, or table size
    void Rehash(size_t capacity);
    std::vector<Entry> table_;
    std::vector<Entry> scratch_;  // the survivors while rehashing
    size_t full_ = 0;
    size_t erased_ = 0;
  };

  static Key KeyOf(const NodeMessage& message);
  // Handles every waiting message; a table the drain needed that is bigger
  // than `largestTable` is given back.
  void Drain(size_t largestTable);
  // The set of waiting messages' keys: while few wait, the queue itself,
  // searched from `head_`, which costs less than hashing; past that, the
  // table, until the queue is empty again.
  bool AddPending(const Key& key);  // false when already waiting
  void DropPending(const Key& key);
  bool HasPending(const Key& key) const;
  void EndPending(size_t largest);

  // Messages from `head_` on are waiting (those whose target died have a
  // null one); the vector keeps its storage.
  std::vector<NodeMessage> fifo_;
  size_t head_ = 0;
  PendingKeys pending_;
  bool hashed_ = false;
  bool draining_ = false;
};

}  // namespace core
