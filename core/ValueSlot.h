#pragma once

#include "core/Slot.h"
#include "core/ValueNode.h"

namespace core {

// An input that always yields a value node: the connected one, or its own
// default node while nothing is connected.
template <int32_t N>
class ValueSlot : public Slot {
 public:
  ValueSlot(Node* owner, SlotName name, bool input, float minimum, float maximum)
      : Slot(N, owner, name, false, input, true), minimum_(minimum), maximum_(maximum) {
    ValueSlot::Connect(&defaultNode_);
  }

  bool Connect(Node* node) override {
    if (node == node_) return true;
    if (node && !Accepts(node->GetType())) return false;
    if (!node && node_ == &defaultNode_) return true;
    if (node && node != &defaultNode_ && ClosesCycle(node)) return false;
    Switch(node ? node : &defaultNode_);
    PostConnectionChanged(node);
    return true;
  }

  void Disconnect(Node* node) override {
    if (!node_) return;
    if (node_ == &defaultNode_) {
      // Only while the slot dies: its default node goes first.
      Unlist(node_);
      node_ = nullptr;
      return;
    }
    Switch(&defaultNode_);
    PostConnectionChanged(node);
  }

  void DisconnectAll(bool notify) override {
    if (!node_ || node_ == &defaultNode_) return;
    Switch(&defaultNode_);
    if (notify) PostConnectionChanged(nullptr);
  }

  bool IsDefault() const override { return node_ == &defaultNode_; }

  StaticValueNode<N>& DefaultNode() { return defaultNode_; }
  // The value of the yielded node; computed nodes bring themselves up to date.
  const ValueType<N>& GetValue() const { return *static_cast<ValueNode<N>*>(GetNode())->GetValue(); }
  float GetMinimum() const { return minimum_; }
  float GetMaximum() const { return maximum_; }

 private:
  void Switch(Node* node) {
    // Our own default node goes in no deletion: asking would cost a search.
    if (node_ == &defaultNode_) {
      Unlist(node_);
    } else if (node_) {
      Detach(node_);
    }
    node_ = node;
    Attach(node_);
  }

  StaticValueNode<N> defaultNode_;
  float minimum_;
  float maximum_;
};

using FloatSlot = ValueSlot<NodeType::Float>;
using Vec2Slot = ValueSlot<NodeType::Vec2>;
using Vec3Slot = ValueSlot<NodeType::Vec3>;
using Vec4Slot = ValueSlot<NodeType::Vec4>;
using StringSlot = ValueSlot<NodeType::String>;
using TextureSlot = ValueSlot<NodeType::Texture>;

}  // namespace core
