/*
 * Checks how nodes, slots and the message queue work together, using NodeProbe to record messages
 * and operations. Connecting or disconnecting a slot updates the referrers of the node at the
 * other end and posts messages to the slot's owner. Outside a Batch a post is delivered before it
 * returns, so tests read the counts straight away and clear the recorded messages after their
 * set-up. Further tests cover the update order, the collecting of nodes, refused cycles, and nodes
 * destroyed while they are connected or have messages waiting.
 */
#include <gtest/gtest.h>

#include "core/MessageQueue.h"
#include "core/Node.h"
#include "core/Slot.h"
#include "tests/core/NodeProbe.h"
#include "tests/support/LogCapture.h"

using namespace core;

namespace {

TEST(Slot, ConnectingTheHeldNodeAgainPostsNothing) {
  NodeProbe owner, source(NodeType::Float);
  Slot& slot = owner.AddInput(NodeType::Float, false);
  ASSERT_TRUE(slot.Connect(&source));
  // The first connection has already posted its messages, so they are dropped to leave only what
  // the second one causes.
  owner.messages.clear();
  // A single slot answers true for the node it already holds, while a multi slot answers false, as
  // MultiSlotHoldsANodeOnce shows.
  EXPECT_TRUE(slot.Connect(&source));
  EXPECT_TRUE(owner.messages.empty());
  EXPECT_EQ(source.GetReferrers().size(), 1u);
}

TEST(Slot, RefusesOtherTypesUnlessItTakesAny) {
  NodeProbe owner, floatNode(NodeType::Float), held(NodeType::Float);
  Slot& vec3Slot = owner.AddInput(NodeType::Vec3, false);
  Slot& anySlot = owner.AddInput(NodeType::Any, false);
  NodeProbe vec3Node(NodeType::Vec3);
  ASSERT_TRUE(vec3Slot.Connect(&vec3Node));
  EXPECT_FALSE(vec3Slot.Connect(&floatNode));
  // A refused connection must leave the slot as it was: the old node stays held and the refused
  // one gains no referrer.
  EXPECT_EQ(vec3Slot.GetNode(), &vec3Node);
  EXPECT_TRUE(floatNode.GetReferrers().empty());
  EXPECT_TRUE(anySlot.Connect(&floatNode));
}

TEST(Slot, MultiSlotHoldsANodeOnce) {
  NodeProbe owner, source;
  Slot& slot = owner.AddInput(NodeType::Any, true);
  EXPECT_TRUE(slot.Connect(&source));
  EXPECT_FALSE(slot.Connect(&source));
  EXPECT_FALSE(slot.Connect(nullptr));
  EXPECT_EQ(slot.GetNodeCount(), 1u);
  EXPECT_EQ(source.GetReferrers().size(), 1u);
}

TEST(Slot, DisconnectingAnAbsentNodeFromAMultiSlotLogsAndPostsNothing) {
  NodeProbe owner, absent;
  Slot& slot = owner.AddInput(NodeType::Any, true);
  owner.messages.clear();
  LogCapture log;
  slot.Disconnect(&absent);
  ASSERT_EQ(log.Errors().size(), 1u);
  // The whole text is compared, so the function name and the number in it must match too.
  EXPECT_EQ(log.Errors()[0], "[Slot::Disconnect():123]: Node was not found.");
  EXPECT_TRUE(owner.messages.empty());
}

TEST(Slot, DisconnectAllOnAnEmptySlotStillPostsOneConnectionChange) {
  NodeProbe owner;
  Slot& slot = owner.AddInput(NodeType::Any, false);
  owner.messages.clear();
  slot.DisconnectAll(true);
  // The change is posted although there was nothing to remove, and handling it sends InputChanged
  // to the owner as well.
  EXPECT_EQ(owner.Count(MessageKind::ConnectionChanged), 1);
  EXPECT_EQ(owner.Count(MessageKind::InputChanged), 1);
}

TEST(Slot, MultiSlotKeepsOrderWhenOneConnectionGoes) {
  NodeProbe owner, a, b, c;
  Slot& slot = owner.AddInput(NodeType::Any, true);
  for (Node* n : {&a, &b, &c}) slot.Connect(n);
  slot.Disconnect(&b);
  EXPECT_EQ(slot.GetConnections(), (std::vector<Node*>{&a, &c}));
  // Both ends of the connection must be updated, or the removed node would go on listing a reader
  // that no longer holds it.
  EXPECT_TRUE(b.GetReferrers().empty());
}

TEST(MessageQueue, SuppressesAMessageStillPendingButDeliversItAgainLater) {
  NodeProbe target;
  MessageQueue& queue = MessageQueue::Get();
  bool reposted = false;
  // Both NameChanged posts happen while the queue is draining. The second finds the first still
  // waiting and is dropped, so the count is 1 after the outer Post returns. Once delivered, the
  // message no longer blocks an equal one, and the later post raises the count to 2.
  target.onMessage = [&](const NodeMessage& m) {
    if (m.kind == MessageKind::ValueChanged && !reposted) {
      reposted = true;
      queue.Post(nullptr, &target, MessageKind::NameChanged, nullptr);
      queue.Post(nullptr, &target, MessageKind::NameChanged, nullptr);
    }
  };
  queue.Post(nullptr, &target, MessageKind::ValueChanged, nullptr);
  EXPECT_EQ(target.Count(MessageKind::NameChanged), 1);
  queue.Post(nullptr, &target, MessageKind::NameChanged, nullptr);
  EXPECT_EQ(target.Count(MessageKind::NameChanged), 2);
  EXPECT_FALSE(queue.IsDraining());
}

TEST(MessageQueue, ManyWaitingMessagesAreEachDeliveredOnceInPostOrder) {
  // Enough distinct keys to make the pending set grow and rehash while
  // duplicates of every one arrive.
  constexpr int kSlots = 3000;
  NodeProbe target;
  std::vector<std::unique_ptr<Slot>> slots;
  for (int i = 0; i < kSlots; ++i) slots.push_back(Slot::Listener(NodeType::Any, &target));
  std::vector<Slot*> delivered;
  target.onMessage = [&](const NodeMessage& m) { delivered.push_back(m.slot); };
  {
    // The batch holds delivery back until it goes out of scope. The messages differ only in their
    // slot, so the second round repeats every key of the first: 6000 posts, 3000 deliveries.
    MessageQueue::Batch batch;
    for (int round = 0; round < 2; ++round) {
      for (auto& slot : slots) MessageQueue::Get().Post(nullptr, &target, MessageKind::ValueChanged, slot.get());
    }
    // The key lists the slot before the kind, the reverse of Post's argument order.
    EXPECT_TRUE(MessageQueue::Get().IsPending({nullptr, &target, slots.back().get(), MessageKind::ValueChanged}));
  }
  ASSERT_EQ(delivered.size(), static_cast<size_t>(kSlots));
  for (int i = 0; i < kSlots; ++i) EXPECT_EQ(delivered[i], slots[i].get());
  EXPECT_FALSE(MessageQueue::Get().IsPending({nullptr, &target, slots.back().get(), MessageKind::ValueChanged}));
}

TEST(MessageQueue, HandlesCausedMessagesAfterTheirCauseInPostOrder) {
  // A feeds B and C; a connection change of A's slot floods InputChanged.
  std::vector<std::pair<Node*, int32_t>> order;
  // Declared after order so that they are destroyed before it. When d goes, it is still connected
  // to a, whose handler then appends to order once more.
  NodeProbe a, b, c, d;
  Slot& bInput = b.AddInput(NodeType::Any, false);
  Slot& cInput = c.AddInput(NodeType::Any, false);
  Slot& aInput = a.AddInput(NodeType::Any, false);
  bInput.Connect(&a);
  cInput.Connect(&a);
  // Recording starts only after b and c are wired to a, so their own connection messages stay out
  // of the order.
  for (NodeProbe* n : {&a, &b, &c}) {
    n->messages.clear();
    n->onMessage = [&order, n](const NodeMessage& m) { order.push_back({n, m.kind}); };
  }
  aInput.Connect(&d);
  std::vector<std::pair<Node*, int32_t>> expected = {{&a, MessageKind::ConnectionChanged},
                                                     {&a, MessageKind::InputChanged},
                                                     {&b, MessageKind::InputChanged},
                                                     {&c, MessageKind::InputChanged}};
  EXPECT_EQ(order, expected);
}

TEST(Node, UnconnectedSingleInputMakesTheNodeUnreadyAfterItsFirstConnectionChange) {
  NodeProbe node, feeder;
  Slot& input = node.AddInput(NodeType::Graph, false);
  Slot& other = node.AddInput(NodeType::Any, true);
  EXPECT_TRUE(node.IsReady());  // nothing drained for it yet
  // This connection change makes the node work out its readiness again, and it then finds the
  // single slot still empty. Until the slot is filled, Update operates neither the node nor its
  // feeder.
  other.Connect(&feeder);
  EXPECT_FALSE(node.IsReady());
  node.Update();
  EXPECT_EQ(node.operations, 0);
  EXPECT_EQ(feeder.operations, 0);
  input.Connect(&feeder);
  EXPECT_TRUE(node.IsReady());
  node.Update();
  EXPECT_EQ(node.operations, 1);
  // The feeder now sits in both slots and is still operated only once.
  EXPECT_EQ(feeder.operations, 1);
}

TEST(Node, UpdateOperatesInputsFirstAndOnlyOnce) {
  NodeProbe a(NodeType::Graph, "a"), b(NodeType::Graph, "b"), c(NodeType::Graph, "c");
  std::vector<Node*> operated;
  for (NodeProbe* n : {&a, &b, &c}) n->operated = &operated;
  a.AddInput(NodeType::Any, true).Connect(&b);
  b.AddInput(NodeType::Any, false).Connect(&c);
  a.Update();
  a.Update();
  // a reads b and b reads c, so the deepest input comes first. The second Update adds nothing.
  EXPECT_EQ(operated, (std::vector<Node*>{&c, &b, &a}));
  // Clears the flag of c alone, without telling its readers. a still counts as up to date, so its
  // Update stops before reaching c.
  c.ClearUpToDate();
  a.Update();
  EXPECT_EQ(c.operations, 1) << "an up-to-date reader does not look at its inputs";
}

TEST(Node, CollectNodesListsADiamondInDependencyOrder) {
  NodeProbe a, b, c, d;
  Slot& aInputs = a.AddInput(NodeType::Any, true);
  aInputs.Connect(&b);
  aInputs.Connect(&c);
  b.AddInput(NodeType::Any, false).Connect(&d);
  c.AddInput(NodeType::Any, false).Connect(&d);
  std::vector<Node*> out;
  Node::CollectNodes(&a, out, CollectMode::Inputs);
  // Inputs are listed before their reader, in connection order. Visiting b lists d and then b; c
  // finds d already listed and adds only itself; the root comes last.
  EXPECT_EQ(out, (std::vector<Node*>{&d, &b, &c, &a}));
}

TEST(Node, CollectNodesFollowsTheChosenSlotList) {
  NodeProbe root, inputOnly, dependencyOnly;
  // The last two arguments put the slot in the input list and the dependency list. Each slot here
  // is in just one, so each mode must find a different node.
  root.AddInput(NodeType::Any, false, true, false).Connect(&inputOnly);
  root.AddInput(NodeType::Any, false, false, true).Connect(&dependencyOnly);
  std::vector<Node*> inputs, dependencies;
  Node::CollectNodes(&root, inputs, CollectMode::Inputs);
  Node::CollectNodes(&root, dependencies, CollectMode::Dependencies);
  EXPECT_EQ(inputs, (std::vector<Node*>{&inputOnly, &root}));
  EXPECT_EQ(dependencies, (std::vector<Node*>{&dependencyOnly, &root}));
}

TEST(Node, SetPositionKeepsWholeNumbersRoundedDown) {
  NodeProbe node;
  node.SetPosition(3.7f, -1.2f);
  // Rounding goes down, not towards zero: -1.2 becomes -2, where a plain cast to int would give
  // -1.
  EXPECT_EQ(node.GetPosition(), (Vec2{3, -2}));
}

TEST(Node, SetNameNotifiesReferrers) {
  NodeProbe reader, named;
  reader.AddInput(NodeType::Any, false).Connect(&named);
  // Connecting posts messages of its own, so they are cleared before the rename.
  reader.messages.clear();
  named.SetName("x");
  EXPECT_EQ(reader.Count(MessageKind::NameChanged), 1);
}

TEST(Node, ConnectionThatWouldCloseACycleIsRefusedWithOneError) {
  NodeProbe a, b, c;
  a.AddInput(NodeType::Any, false).Connect(&b);
  b.AddInput(NodeType::Any, true).Connect(&c);
  Slot& back = c.AddInput(NodeType::Any, false);
  Slot& self = a.AddInput(NodeType::Any, true);
  LogCapture log;
  // a already reaches c through b, so c may not read a. The second attempt is the shortest cycle,
  // a node reading itself. Each refusal logs one error, which makes two in all.
  EXPECT_FALSE(back.Connect(&a));
  EXPECT_FALSE(self.Connect(&a));
  EXPECT_EQ(log.Errors().size(), 2u);
  EXPECT_EQ(back.GetNode(), nullptr);
  a.Update();
  EXPECT_EQ(a.operations, 1);
}

TEST(Node, DestroyingAConnectedNodeDetachesItFromEveryReader) {
  NodeProbe single, multi;
  Slot& singleSlot = single.AddInput(NodeType::Any, false);
  Slot& multiSlot = multi.AddInput(NodeType::Any, true);
  {
    NodeProbe source;
    singleSlot.Connect(&source);
    multiSlot.Connect(&source);
    // Cleared just before source goes out of scope, so the counts below hold only what its
    // destruction posts.
    single.messages.clear();
    multi.messages.clear();
  }
  EXPECT_EQ(singleSlot.GetNode(), nullptr);
  EXPECT_EQ(multiSlot.GetNodeCount(), 0u);
  EXPECT_EQ(single.Count(MessageKind::ConnectionChanged), 1);
  EXPECT_EQ(multi.Count(MessageKind::ConnectionChanged), 1);
}

TEST(Node, DestroyedNodeReceivesNoPendingMessage) {
  auto doomed = std::make_unique<NodeProbe>();
  NodeProbe trigger;
  NodeProbe* raw = doomed.get();
  trigger.onMessage = [&](const NodeMessage&) {
    // This message waits behind the one being handled, and its receiver is destroyed on the next
    // line. The node must take its waiting messages out of the queue as it goes, or the drain
    // would call into freed memory.
    MessageQueue::Get().Post(nullptr, raw, MessageKind::ValueChanged, nullptr);
    doomed.reset();
  };
  MessageQueue::Get().Post(nullptr, &trigger, MessageKind::ValueChanged, nullptr);
  EXPECT_FALSE(doomed);
}

// With few messages waiting the queue searches itself; with many, a table.
class MessagesAroundADestroyedNode : public ::testing::TestWithParam<int> {};

TEST_P(MessagesAroundADestroyedNode, StillArriveInOrderAndItsOwnAreNoLongerWaiting) {
  NodeProbe before, after, keys;
  std::vector<Slot*> rounds;
  // These slots are never connected; they only make the message keys differ. NodeProbe holds each
  // one through a unique_ptr, so the pointers stay valid as its list grows.
  for (int i = 0; i < GetParam(); ++i) rounds.push_back(&keys.AddInput(NodeType::Any, false));
  auto doomed = std::make_unique<NodeProbe>();
  // Kept only as an address to look up after the node is deleted; the test does not read through
  // it.
  const NodeProbe* gone = doomed.get();
  std::vector<Node*> order, expected;
  for (NodeProbe* probe : {&before, &after})
    probe->onMessage = [&, probe](const NodeMessage&) { order.push_back(probe); };
  {
    MessageQueue::Batch batch;
    for (Slot* slot : rounds) {
      MessageQueue::Get().Post(nullptr, &before, MessageKind::ValueChanged, slot);
      MessageQueue::Get().Post(nullptr, doomed.get(), MessageKind::ValueChanged, slot);
      MessageQueue::Get().Post(nullptr, &after, MessageKind::ValueChanged, slot);
      expected.insert(expected.end(), {&before, &after});
    }
    // Destroyed inside the batch, while its messages still lie between those of before and after.
    // They must go without disturbing their neighbours, and lookups must still find the messages
    // that remain.
    doomed.reset();
    for (Slot* slot : rounds) {
      EXPECT_FALSE(
          MessageQueue::Get().IsPending({nullptr, const_cast<NodeProbe*>(gone), slot, MessageKind::ValueChanged}));
      EXPECT_TRUE(MessageQueue::Get().IsPending({nullptr, &after, slot, MessageKind::ValueChanged}));
    }
  }
  EXPECT_EQ(order, expected);
}

// Each round posts three messages, so 2 rounds leave 6 waiting and 40 leave 120. A third of them
// go with the destroyed node.
INSTANTIATE_TEST_SUITE_P(Waiting, MessagesAroundADestroyedNode, ::testing::Values(2, 40),
                         [](const auto& info) { return info.param == 2 ? "Few" : "Many"; });

}  // namespace
