#pragma once

#include <cstdint>

namespace core {

class Node;
class Slot;

namespace MessageKind {
enum : int32_t {
  SlotAdded = 0,
  ConnectionChanged = 1,
  InputChanged = 2,
  ValueChanged = 3,
  OutputChanged = 4,
  NameChanged = 5,
};
}

struct NodeMessage {
  Node* source;  // may dangle once delivered: handlers compare it, never follow it
  Node* target;
  Slot* slot;
  int32_t kind;
};

}  // namespace core
