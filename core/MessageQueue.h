#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <tuple>

#include "core/NodeMessage.h"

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
  void RemoveMessagesTo(const Node* target);
  bool IsDraining() const { return draining_; }
  bool IsPending(const NodeMessage& message) const;

 private:
  using Key = std::tuple<uintptr_t, uintptr_t, uintptr_t, int32_t>;  // target, source, slot, kind
  static Key KeyOf(const NodeMessage& message);
  void Drain();

  std::deque<NodeMessage> fifo_;
  std::set<Key> pending_;
  bool draining_ = false;
};
