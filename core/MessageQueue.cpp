#include "core/MessageQueue.h"

#include <algorithm>

#include "core/Node.h"

MessageQueue& MessageQueue::Get() {
  static MessageQueue* const queue = new MessageQueue();
  return *queue;
}

MessageQueue::Batch::Batch() : active_(!Get().draining_) { Get().draining_ = true; }

MessageQueue::Batch::~Batch() {
  if (!active_) return;
  Get().Drain();
  Get().draining_ = false;
}

MessageQueue::Key MessageQueue::KeyOf(const NodeMessage& m) {
  return {reinterpret_cast<uintptr_t>(m.target), reinterpret_cast<uintptr_t>(m.source),
          reinterpret_cast<uintptr_t>(m.slot), m.kind};
}

bool MessageQueue::IsPending(const NodeMessage& message) const {
  return pending_.count(KeyOf(message)) != 0;
}

void MessageQueue::Post(Node* source, Node* target, int32_t kind, Slot* slot) {
  NodeMessage message{source, target, slot, kind};
  if (!pending_.insert(KeyOf(message)).second) return;
  fifo_.push_back(message);
  if (draining_) return;
  draining_ = true;
  Drain();
  draining_ = false;
}

void MessageQueue::Drain() {
  while (!fifo_.empty()) {
    NodeMessage message = fifo_.front();
    fifo_.pop_front();
    pending_.erase(KeyOf(message));
    switch (message.kind) {
      case MessageKind::ConnectionChanged:
        message.target->RecomputeReadiness();
        Post(message.source, message.target, MessageKind::InputChanged, message.slot);
        break;
      case MessageKind::InputChanged:
        message.target->Notify(MessageKind::InputChanged);
        break;
      case MessageKind::OutputChanged:
        message.target->Notify(MessageKind::OutputChanged);
        break;
      default:
        break;
    }
    message.target->HandleMessage(message);
  }
}

void MessageQueue::RemoveMessagesTo(const Node* target) {
  auto targets = [target](const NodeMessage& m) { return m.target == target; };
  if (std::none_of(fifo_.begin(), fifo_.end(), targets)) return;
  for (const NodeMessage& m : fifo_) {
    if (m.target == target) pending_.erase(KeyOf(m));
  }
  fifo_.erase(std::remove_if(fifo_.begin(), fifo_.end(), targets), fifo_.end());
}
