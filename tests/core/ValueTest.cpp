/*
 * Pins how slots, value nodes and the nodes owning the slots keep each other informed. A slot
 * reads its own default node until Connect attaches an outside one, and the owner hears of changes
 * through messages, which a NodeProbe records for counting. SumNode is a small computed node:
 * ValueChanged marks it stale and is passed on, and the next GetValue recomputes. Several tests
 * clear the recorded messages after their set-up, so that the counts cover only the step under
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/ValueNode.h"
#include "core/ValueSlot.h"
#include "tests/core/NodeProbe.h"

using namespace core;

namespace {

// A computed value: the sum of its input, counting how often it computes.
class SumNode : public ValueNode<NodeType::Float> {
 public:
  SumNode() : input(this, MakeSlotName("In"), true, 0, 1) {}
  // Update runs Operate only when the node is stale, so it must come before result is handed out.
  // The pointer leads to the member itself, so a later Operate changes what it shows.
  const float* GetValue() override {
    Update();
    return &result;
  }
  void Operate() override {
    ++operations;
    // The added 1 makes each node in a chain visible in the value: 0 becomes 1 after one node and
    // 2 after two.
    result = input.GetValue() + 1;
  }
  void HandleMessage(const NodeMessage& m) override {
    if (m.kind == MessageKind::ValueChanged) {
      // Cleared before notifying, so that a reader asking for the value while it handles the
      // message gets a fresh one.
      ClearUpToDate();
      Notify(MessageKind::ValueChanged);
    }
  }
  FloatSlot input;
  float result = 0;
  int operations = 0;
};

TEST(ValueSlot, NewSlotYieldsItsZeroDefault) {
  NodeProbe owner;
  FloatSlot slot(&owner, MakeSlotName("f"), true, 0, 1);
  Vec3Slot vec(&owner, MakeSlotName("v"), true, 0, 1);
  StringSlot text(&owner, MakeSlotName("s"), true, 0, 1);
  EXPECT_EQ(slot.GetValue(), 0.0f);
  EXPECT_TRUE(slot.IsDefault());
  EXPECT_EQ(vec.GetValue(), (Vec3{0, 0, 0}));
  EXPECT_EQ(text.GetValue(), "");
  // One message for each of the three slots, sent as it takes up its default.
  EXPECT_EQ(owner.Count(MessageKind::ConnectionChanged), 3);
}

TEST(ValueSlot, RefusesAValueOfAnotherType) {
  NodeProbe owner;
  Vec3Slot slot(&owner, MakeSlotName("v"), true, 0, 1);
  FloatNode floatNode;
  EXPECT_FALSE(slot.Connect(&floatNode));
  EXPECT_TRUE(slot.IsDefault());
}

TEST(ValueSlot, DisconnectingReturnsToTheUnchangedDefault) {
  NodeProbe owner;
  FloatSlot slot(&owner, MakeSlotName("f"), true, 0, 1);
  slot.DefaultNode().SetValue(0.5f);
  FloatNode outside;
  outside.SetValue(7.0f);
  ASSERT_TRUE(slot.Connect(&outside));
  EXPECT_EQ(slot.GetValue(), 7.0f);
  EXPECT_FALSE(slot.IsDefault());
  owner.messages.clear();
  EXPECT_TRUE(slot.Connect(nullptr));
  EXPECT_EQ(slot.GetValue(), 0.5f);
  EXPECT_EQ(owner.Count(MessageKind::ConnectionChanged), 1);
  EXPECT_TRUE(outside.GetReferrers().empty());
  owner.messages.clear();
  EXPECT_TRUE(slot.Connect(nullptr));
  slot.DisconnectAll(true);
  EXPECT_TRUE(owner.messages.empty()) << "already on its default";
}

TEST(ValueSlot, DestroyingTheOutsideNodeBringsBackTheDefaultWithOneMessage) {
  NodeProbe owner;
  FloatSlot slot(&owner, MakeSlotName("f"), true, 0, 1);
  {
    // The inner scope destroys the node while the slot is still connected to it.
    FloatNode outside;
    slot.Connect(&outside);
    owner.messages.clear();
  }
  EXPECT_TRUE(slot.IsDefault());
  EXPECT_EQ(owner.Count(MessageKind::ConnectionChanged), 1);
}

TEST(ValueSlot, DyingSlotLeavesNoReferrerBehind) {
  NodeProbe owner;
  FloatNode outside;
  {
    FloatSlot slot(&owner, MakeSlotName("f"), true, 0, 1);
    slot.Connect(&outside);
  }
  EXPECT_TRUE(outside.GetReferrers().empty());
  EXPECT_TRUE(owner.GetInputSlots().empty());
}

TEST(StaticValueNode, NotifiesOnlyRealChangesAndAlwaysForNaN) {
  NodeProbe reader;
  FloatNode value;
  reader.AddInput(NodeType::Float, false).Connect(&value);
  reader.messages.clear();
  value.SetValue(0.0f);
  EXPECT_EQ(reader.Count(MessageKind::ValueChanged), 0);
  // 0.0f == -0.0f is true, so a plain comparison would drop this change; the sign has to count.
  value.SetValue(-0.0f);
  EXPECT_EQ(reader.Count(MessageKind::ValueChanged), 1) << "-0 is kept, as it reads differently";
  EXPECT_TRUE(std::signbit(*value.GetValue()));
  value.SetValue(-0.0f);
  EXPECT_EQ(reader.Count(MessageKind::ValueChanged), 1);
  reader.messages.clear();
  // NaN is unequal even to itself, so both calls notify.
  value.SetValue(NAN);
  value.SetValue(NAN);
  EXPECT_EQ(reader.Count(MessageKind::ValueChanged), 2);
  Vec3Node vector;
  reader.AddInput(NodeType::Vec3, false).Connect(&vector);
  reader.messages.clear();
  vector.SetValue({0, 0, 0});
  vector.SetValue({0, 1, 0});
  EXPECT_EQ(reader.Count(MessageKind::ValueChanged), 1);
}

TEST(ComputedValue, RecomputesOncePerChange) {
  SumNode sum;
  FloatNode input;
  sum.input.Connect(&input);
  EXPECT_EQ(*sum.GetValue(), 1.0f);
  input.SetValue(2.0f);
  EXPECT_EQ(*sum.GetValue(), 3.0f);
  EXPECT_EQ(*sum.GetValue(), 3.0f);
  // Three reads but two computations: the first read and the one after SetValue. The third read is
  // served from result.
  EXPECT_EQ(sum.operations, 2);
}

TEST(ComputedValue, ChangesTravelDownstreamOneHopPerMessage) {
  SumNode first, second;
  second.input.Connect(&first);
  EXPECT_EQ(*second.GetValue(), 2.0f);
  // The change passes through first to second: 10 + 1 = 11, then 11 + 1 = 12.
  first.input.DefaultNode().SetValue(10.0f);
  EXPECT_EQ(*second.GetValue(), 12.0f);
}

}  // namespace
