#include "core/MessageQueue.h"

#include <algorithm>

#include "core/Node.h"

namespace core {

namespace {

constexpr size_t kFirstCapacity = 64;  // a power of two
// What a table left by a burst comes back to: room for the most a frame
// has waiting, so frames after the burst need not grow it again, and small
// enough to stay in the cache.
constexpr size_t kFrameCapacity = 1024;
// Far more than a frame ever has pending, so frames never shrink and regrow
// the table; a bigger one, left from a burst, costs a cache miss a search.
constexpr size_t kLargeCapacity = 1 << 14;
// Up to this many waiting messages, looking through them all is cheaper
// than a table; most posts find none or a few.
constexpr size_t kLinearPending = 16;

}  // namespace

MessageQueue& MessageQueue::Get() {
  static MessageQueue* const queue = new MessageQueue();
  return *queue;
}

MessageQueue::Batch::Batch() : active_(!Get().draining_) { Get().draining_ = true; }

MessageQueue::Batch::~Batch() {
  if (!active_) return;
  // A batch that grew the table was a burst; the messages after it are a
  // frame's few again, and would miss the cache on every search of a table
  // grown for the burst.
  Get().Drain(kFrameCapacity);
  Get().draining_ = false;
}

MessageQueue::Key MessageQueue::KeyOf(const NodeMessage& m) {
  return {reinterpret_cast<uintptr_t>(m.target), reinterpret_cast<uintptr_t>(m.source),
          reinterpret_cast<uintptr_t>(m.slot), m.kind};
}

bool MessageQueue::IsPending(const NodeMessage& message) const { return HasPending(KeyOf(message)); }

bool MessageQueue::HasPending(const Key& key) const {
  if (hashed_) return pending_.Contains(key);
  // A message whose target died has a null one, which no key has.
  for (size_t i = head_; i < fifo_.size(); ++i) {
    if (KeyOf(fifo_[i]) == key) return true;
  }
  return false;
}

bool MessageQueue::AddPending(const Key& key) {
  if (hashed_) return pending_.Insert(key);
  if (HasPending(key)) return false;
  if (fifo_.size() - head_ < kLinearPending) return true;
  hashed_ = true;
  for (size_t i = head_; i < fifo_.size(); ++i) {
    if (fifo_[i].target) pending_.Insert(KeyOf(fifo_[i]));
  }
  return pending_.Insert(key);
}

void MessageQueue::DropPending(const Key& key) {
  if (hashed_) pending_.Erase(key);
}

void MessageQueue::EndPending(size_t largest) {
  if (!hashed_) return;
  hashed_ = false;
  pending_.Clear(largest);
}

void MessageQueue::Post(Node* source, Node* target, int32_t kind, Slot* slot) {
  NodeMessage message{source, target, slot, kind};
  if (!AddPending(KeyOf(message))) return;
  fifo_.push_back(message);
  ++target->queuedMessages_;
  if (draining_) return;
  draining_ = true;
  Drain(kLargeCapacity);
  draining_ = false;
}

void MessageQueue::Drain(size_t largestTable) {
  while (head_ < fifo_.size()) {
    NodeMessage message = fifo_[head_++];
    if (!message.target) continue;  // its target died while it waited
    DropPending(KeyOf(message));
    --message.target->queuedMessages_;
    switch (message.kind) {
      case MessageKind::ConnectionChanged:
        message.target->readinessStale_ = true;
        Post(message.source, message.target, MessageKind::InputChanged, message.slot);
        break;
      case MessageKind::InputChanged:
      case MessageKind::OutputChanged: message.target->Notify(message.kind); break;
      default: break;
    }
    message.target->HandleMessage(message);
  }
  fifo_.clear();
  head_ = 0;
  EndPending(largestTable);
}

void MessageQueue::RemoveMessagesTo(Node* target) {
  // Most nodes die with nothing queued for them. The rest were mostly
  // written to lately: searched from the back, their messages are found
  // soon, and are only marked, so the queue does not move.
  uint32_t left = target->queuedMessages_;
  target->queuedMessages_ = 0;
  for (size_t i = fifo_.size(); i > head_ && left > 0; --i) {
    NodeMessage& message = fifo_[i - 1];
    if (message.target != target) continue;
    DropPending(KeyOf(message));
    message.target = nullptr;
    --left;
  }
}

namespace {

size_t HashOf(uintptr_t target, uintptr_t source, uintptr_t slot, int32_t kind) {
  uint64_t h = target * 0x9E3779B97F4A7C15ull;
  h ^= (source + 0x7F4A7C15ull + (h << 6) + (h >> 2)) * 0xC2B2AE3D27D4EB4Full;
  h ^= (slot + (h << 6) + (h >> 2)) * 0x165667B19E3779F9ull;
  h ^= static_cast<uint64_t>(kind) + (h >> 29);
  return static_cast<size_t>(h ^ (h >> 32));
}

}  // namespace

size_t MessageQueue::PendingKeys::Find(const Key& key) const {
  if (table_.empty()) return 0;
  const size_t mask = table_.size() - 1;
  for (size_t i = HashOf(key.target, key.source, key.slot, key.kind) & mask;; i = (i + 1) & mask) {
    const Entry& entry = table_[i];
    if (entry.state == State::Empty) return table_.size();
    if (entry.state == State::Full && entry.key == key) return i;
  }
}

bool MessageQueue::PendingKeys::Contains(const Key& key) const { return Find(key) < table_.size(); }

bool MessageQueue::PendingKeys::Insert(const Key& key) {
  // Erased entries lengthen every search; past half full, make room anew.
  if ((full_ + erased_ + 1) * 2 > table_.size()) {
    Rehash(std::max(kFirstCapacity, full_ * 4 > table_.size() ? table_.size() * 2 : table_.size()));
  }
  // One pass both looks for the key and finds where it would go: the first
  // erased entry on the way, or the empty one that ends the search.
  const size_t mask = table_.size() - 1;
  size_t free = table_.size();
  size_t i = HashOf(key.target, key.source, key.slot, key.kind) & mask;
  for (;; i = (i + 1) & mask) {
    const Entry& entry = table_[i];
    if (entry.state == State::Empty) break;
    if (entry.state == State::Full && entry.key == key) return false;
    if (entry.state == State::Erased && free == table_.size()) free = i;
  }
  if (free == table_.size()) {
    free = i;
  } else {
    --erased_;
  }
  table_[free] = {key, State::Full};
  ++full_;
  return true;
}

void MessageQueue::PendingKeys::Erase(const Key& key) {
  size_t i = Find(key);
  if (i >= table_.size()) return;
  table_[i].state = State::Erased;
  --full_;
  ++erased_;
}

void MessageQueue::PendingKeys::Clear(size_t largest) {
  full_ = 0;
  erased_ = 0;
  if (table_.size() <= largest) {
    std::fill(table_.begin(), table_.end(), Entry{{}, State::Empty});
    return;
  }
  table_.assign(kFrameCapacity, Entry{{}, State::Empty});
  table_.shrink_to_fit();
  scratch_ = {};
  scratch_.reserve(kFrameCapacity / 2);
}

void MessageQueue::PendingKeys::Rehash(size_t capacity) {
  scratch_.clear();
  scratch_.reserve(full_);
  for (const Entry& entry : table_) {
    if (entry.state == State::Full) scratch_.push_back(entry);
  }
  if (capacity == table_.size()) {
    std::fill(table_.begin(), table_.end(), Entry{{}, State::Empty});
  } else {
    table_.assign(capacity, Entry{{}, State::Empty});
  }
  full_ = 0;
  erased_ = 0;
  for (const Entry& entry : scratch_) Insert(entry.key);
}

}  // namespace core
