#include "document/NodesById.h"

#include "core/LookAhead.h"

using namespace core;

namespace document {

namespace {

constexpr size_t kFirstCapacity = 64;  // a power of two

}  // namespace

size_t NodesById::SlotOf(int32_t id) const {
  // Ids are the author's to choose: every bit of the id must reach the bits
  // that pick the entry, or strided ids pile up in one run of the table.
  uint64_t hash = static_cast<uint32_t>(id);
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53ull;
  hash ^= hash >> 33;
  return static_cast<size_t>(hash) & (table_.size() - 1);
}

void NodesById::Set(int32_t id, Node* node) {
  // At most half full, so every search ends soon at a free entry.
  if ((count_ + 1) * 2 > table_.size()) Grow();
  for (size_t i = SlotOf(id);; i = (i + 1) & (table_.size() - 1)) {
    Entry& entry = table_[i];
    if (!entry.node) {
      entry = {id, node};
      ++count_;
      return;
    }
    if (entry.id == id) {
      entry.node = node;
      return;
    }
  }
}

Node* NodesById::Find(int32_t id) const {
  if (table_.empty()) return nullptr;
  for (size_t i = SlotOf(id);; i = (i + 1) & (table_.size() - 1)) {
    const Entry& entry = table_[i];
    if (!entry.node) return nullptr;
    if (entry.id == id) return entry.node;
  }
}

void NodesById::AskFor(int32_t id) const {
  if (!table_.empty()) AskMemoryFor(&table_[SlotOf(id)]);
}

void NodesById::Grow() {
  std::vector<Entry> old(table_.empty() ? kFirstCapacity : table_.size() * 2, Entry{0, nullptr});
  old.swap(table_);
  count_ = 0;
  for (const Entry& entry : old) {
    if (entry.node) Set(entry.id, entry.node);
  }
}

}  // namespace document
