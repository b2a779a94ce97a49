#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {
class Node;
}

namespace document {

// The nodes a load made, by their document id. A load looks up the target
// of every connection; a flat table answers with one cache miss where a map
// of linked entries takes several.
class NodesById {
 public:
  // Replaces the node an earlier entry of the same id made.
  void Set(int32_t id, core::Node* node);
  // The node of the id, or null.
  core::Node* Find(int32_t id) const;
  // Asks ahead (core/LookAhead.h) for where a Find of the id starts.
  void AskFor(int32_t id) const;

 private:
  struct Entry {
    int32_t id;
    core::Node* node;  // null while the entry is free
  };
  size_t SlotOf(int32_t id) const;
  void Grow();

  std::vector<Entry> table_;
  size_t count_ = 0;
};

}  // namespace document
