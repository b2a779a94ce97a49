#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/Node.h"
#include "core/Slot.h"

// A node that records what happens to it, with slots added by the test.
class NodeProbe : public core::Node {
 public:
  explicit NodeProbe(int32_t type = core::NodeType::Graph, const char* name = "") : core::Node(type) { SetName(name); }
  ~NodeProbe() override {
    if (onDelete) onDelete();
    slots.clear();
  }

  core::Slot& AddInput(int32_t accepted, bool multi, bool input = true, bool dependency = true) {
    slots.push_back(std::make_unique<core::Slot>(accepted, this, core::MakeSlotName("in"), multi, input, dependency));
    return *slots.back();
  }
  void Operate() override {
    ++operations;
    if (operated) operated->push_back(this);
  }
  void HandleMessage(const core::NodeMessage& message) override {
    messages.push_back(message);
    if (onMessage) onMessage(message);
  }
  int Count(int32_t kind) const {
    int n = 0;
    for (const core::NodeMessage& m : messages) n += m.kind == kind;
    return n;
  }
  void ClearUpToDate() { core::Node::ClearUpToDate(); }

  std::vector<std::unique_ptr<core::Slot>> slots;
  std::vector<core::NodeMessage> messages;
  std::function<void(const core::NodeMessage&)> onMessage;
  // Run as the node goes, as a document deletes the nodes it owns.
  std::function<void()> onDelete;
  std::vector<core::Node*>* operated = nullptr;
  int operations = 0;
};
