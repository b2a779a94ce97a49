// The node graph against a plain reading of its message rules: a FIFO with
// a set of the waiting messages, drained in order, where a connection
// change becomes an input change and input and output changes flood to
// every referrer. Random graphs and random changes at several seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/Document.h"
#include "core/MessageQueue.h"
#include "core/Node.h"
#include "core/Slot.h"
#include "tests/core/NodeProbe.h"

using namespace core;

namespace {

// A handled message by the indices of its nodes and slot; -1 for none.
using Heard = std::tuple<int, int, int, int32_t>;  // target, source, slot, kind

// The rules on indices alone.
class MessageModel {
 public:
  struct SlotModel {
    int owner;
    bool multi;
    std::vector<int> nodes;  // one at most for a single slot
  };

  int AddSlot(int owner, bool multi) {
    slots.push_back({owner, multi, {}});
    return static_cast<int>(slots.size()) - 1;
  }
  void Connect(int slot, int node) {
    SlotModel& s = slots[slot];
    if (s.multi) {
      if (std::find(s.nodes.begin(), s.nodes.end(), node) != s.nodes.end()) return;
    } else {
      if (!s.nodes.empty() && s.nodes[0] == node) return;
      if (!s.nodes.empty()) Detach(slot, s.nodes[0]);
      s.nodes.clear();
    }
    s.nodes.push_back(node);
    referrers[node].push_back(slot);
    Post(node, s.owner, MessageKind::ConnectionChanged, slot);
  }
  void Disconnect(int slot, int node) {
    SlotModel& s = slots[slot];
    auto found = std::find(s.nodes.begin(), s.nodes.end(), node);
    if (found == s.nodes.end()) return;
    Detach(slot, node);
    s.nodes.erase(found);
    Post(s.multi ? node : -1, s.owner, MessageKind::ConnectionChanged, slot);
  }
  void Notify(int node, int32_t kind) {
    for (size_t i = 0; i < referrers[node].size(); ++i) {
      const int slot = referrers[node][i];
      Post(node, slots[slot].owner, kind, slot);
    }
  }

  std::vector<SlotModel> slots;
  std::map<int, std::vector<int>> referrers;
  std::vector<Heard> heard;

 private:
  void Detach(int slot, int node) {
    auto& list = referrers[node];
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
  }
  void Post(int source, int target, int32_t kind, int slot) {
    Heard message{target, source, slot, kind};
    if (!waiting_.insert(message).second) return;
    fifo_.push_back(message);
    if (draining_) return;
    draining_ = true;
    while (!fifo_.empty()) {
      Heard next = fifo_.front();
      fifo_.erase(fifo_.begin());
      waiting_.erase(next);
      auto [to, from, through, what] = next;
      if (what == MessageKind::ConnectionChanged) Post(from, to, MessageKind::InputChanged, through);
      if (what == MessageKind::InputChanged || what == MessageKind::OutputChanged) Notify(to, what);
      heard.push_back(next);
    }
    draining_ = false;
  }
  std::vector<Heard> fifo_;
  std::set<Heard> waiting_;
  bool draining_ = false;
};

// The same graph of probes, each telling what it hears by index.
struct ProbeGraph {
  std::vector<std::unique_ptr<NodeProbe>> nodes;
  std::vector<Slot*> slots;
  std::vector<Heard> heard;

  ~ProbeGraph() {
    for (auto& node : nodes) {
      if (node) node->onMessage = nullptr;
    }
  }
  int IndexOf(const Node* node) const {
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].get() == node) return static_cast<int>(i);
    }
    return -1;
  }
  int IndexOf(const Slot* slot) const {
    auto found = std::find(slots.begin(), slots.end(), slot);
    return found == slots.end() ? -1 : static_cast<int>(found - slots.begin());
  }
  void Listen() {
    for (auto& node : nodes) {
      node->onMessage = [this](const NodeMessage& m) {
        if (m.kind == MessageKind::SlotAdded) return;
        heard.emplace_back(IndexOf(m.target), IndexOf(m.source), IndexOf(m.slot), m.kind);
      };
    }
  }
};

// Slots only ever point at nodes of lower index, so no change closes a cycle.
struct RandomChanges {
  std::mt19937 random;
  int nodeCount;

  int Below(int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); }

  void Run(MessageModel& model, ProbeGraph& graph, int changes) {
    for (int i = 0; i < nodeCount; ++i) graph.nodes.push_back(std::make_unique<NodeProbe>());
    for (int i = 1; i < nodeCount; ++i) {
      for (int s = Below(3); s >= 0; --s) {
        const bool multi = random() % 2;
        model.AddSlot(i, multi);
        graph.slots.push_back(&graph.nodes[static_cast<size_t>(i)]->AddInput(NodeType::Any, multi));
      }
    }
    graph.Listen();
    for (int step = 0; step < changes; ++step) {
      const int slot = Below(static_cast<int>(model.slots.size()));
      const int owner = model.slots[static_cast<size_t>(slot)].owner;
      const int node = Below(owner);
      Slot* real = graph.slots[static_cast<size_t>(slot)];
      switch (Below(6)) {
        case 0:
        case 1:
          model.Connect(slot, node);
          real->Connect(graph.nodes[static_cast<size_t>(node)].get());
          break;
        case 2: {
          const auto& held = model.slots[static_cast<size_t>(slot)].nodes;
          if (held.empty()) break;
          const int gone = held[static_cast<size_t>(Below(static_cast<int>(held.size())))];
          model.Disconnect(slot, gone);
          real->Disconnect(graph.nodes[static_cast<size_t>(gone)].get());
          break;
        }
        case 3:
        case 4: {
          const int32_t kind = random() % 2 ? MessageKind::InputChanged : MessageKind::OutputChanged;
          model.Notify(node, kind);
          graph.nodes[static_cast<size_t>(node)]->Notify(kind);
          break;
        }
        default: graph.nodes[static_cast<size_t>(Below(nodeCount))]->Update(); break;
      }
    }
  }
};

TEST(MessageRules, AChangeNotifiedTwiceReachesTheWholeChainTwice) {
  NodeProbe a, b, c;
  b.AddInput(NodeType::Any, false).Connect(&a);
  c.AddInput(NodeType::Any, false).Connect(&b);
  for (int round = 1; round <= 2; ++round) {
    b.messages.clear();
    c.messages.clear();
    a.Notify(MessageKind::InputChanged);
    EXPECT_EQ(b.Count(MessageKind::InputChanged), 1) << round;
    EXPECT_EQ(c.Count(MessageKind::InputChanged), 1) << round;
  }
}

TEST(MessageRules, RandomGraphsHearWhatThePlainRulesDeliver) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    MessageModel model;
    ProbeGraph graph;
    RandomChanges changes{std::mt19937(seed), 4 + static_cast<int>(seed % 9)};
    changes.Run(model, graph, 60);
    ASSERT_EQ(graph.heard, model.heard) << "seed " << seed;
  }
}

// Deleting nodes together tells the nodes that stay exactly what deleting
// them one by one in one batch tells them, and leaves them linked alike. The
// large graphs give some nodes and a multi slot lists long enough that the
// deletion forgets and skips many links of one list.
TEST(MessageRules, NodesDeletedTogetherPartFromTheSurvivorsAsOneByOne) {
  struct Case {
    const char* name;
    uint32_t seeds;
    int smallestGraph;
    int sizesTried;
    int changes;
    // One more node lists all the others in a multi slot, as a graph does.
    bool listedByOneNode;
    // It lists only the nodes that go, and goes with them, as a document's
    // graph does when the document goes; they go in no particular order.
    bool listsWhatGoes;
    // A list of readers and a multi slot at least this long, so one list
    // holds many links inside the deletion and out of it.
    size_t longestListsAtLeast;
    // One node that goes deletes some of the others as it goes, together
    // or one by one as the rest go, as a document deletes the nodes it owns:
    // the links between the two sets are any single deletion's to part.
    bool oneDeletesMore;
  };
  const Case cases[] = {
      {"small graphs", 40, 6, 11, 80, false, false, 0, false},
      {"large graphs", 6, 40, 1, 2000, true, false, 17, false},
      {"large graphs, listed where they go", 6, 40, 1, 2000, true, true, 17, false},
      {"small graphs, one deleting more", 40, 6, 11, 80, false, false, 0, true},
      {"large graphs, listed where they go, one deleting more", 6, 40, 1, 2000, true, true, 17, true},
  };
  for (const Case& c : cases) {
    size_t mostReaders = 0;
    size_t mostConnections = 0;
    for (uint32_t seed = 1; seed <= c.seeds; ++seed) {
      auto survivorsAfter = [&](bool together) {
        MessageModel model;
        ProbeGraph graph;
        RandomChanges changes{std::mt19937(seed), c.smallestGraph + static_cast<int>(seed % c.sizesTried)};
        changes.Run(model, graph, c.changes);
        std::vector<bool> stays;
        auto drawWhatStays = [&] {
          while (stays.size() < graph.nodes.size()) stays.push_back(changes.random() % 3 == 0);
        };
        if (c.listsWhatGoes) drawWhatStays();
        if (c.listedByOneNode) {
          graph.nodes.push_back(std::make_unique<NodeProbe>());
          Slot& list = graph.nodes.back()->AddInput(NodeType::Any, true);
          for (size_t i = 0; i + 1 < graph.nodes.size(); ++i) {
            if (!c.listsWhatGoes || !stays[i]) list.Connect(graph.nodes[i].get());
          }
          graph.slots.push_back(&list);
          if (c.listsWhatGoes) stays.push_back(false);
        }
        drawWhatStays();
        for (auto& node : graph.nodes) mostReaders = std::max(mostReaders, node->GetReferrers().size());
        for (Slot* slot : graph.slots) mostConnections = std::max(mostConnections, slot->GetNodeCount());
        std::vector<Node*> doomed;
        for (size_t i = 0; i < graph.nodes.size(); ++i) {
          if (!stays[i]) doomed.push_back(graph.nodes[i].get());
        }
        // In any order, so that some nodes go before the ones reading them,
        // and a link left to a node already gone would be followed.
        if (c.listsWhatGoes) std::shuffle(doomed.begin(), doomed.end(), changes.random);
        if (c.oneDeletesMore && !doomed.empty()) {
          std::vector<Node*> more;
          for (size_t i = 0; i < graph.nodes.size(); ++i) {
            if (stays[i] && changes.random() % 2) {
              stays[i] = false;
              more.push_back(graph.nodes[i].get());
            }
          }
          auto* deleting = static_cast<NodeProbe*>(doomed[changes.random() % doomed.size()]);
          deleting->onDelete = [more, together] {
            if (together) {
              DeleteNodes(more);
            } else {
              for (auto it = more.rbegin(); it != more.rend(); ++it) delete *it;
            }
          };
        }
        std::map<const Node*, int> names;
        for (size_t i = 0; i < graph.nodes.size(); ++i) names[graph.nodes[i].get()] = static_cast<int>(i);
        std::vector<std::string> told;
        for (size_t i = 0; i < graph.nodes.size(); ++i) {
          if (!stays[i]) continue;
          graph.nodes[i]->onMessage = [&, i](const NodeMessage& m) {
            auto source = names.find(m.source);
            told.push_back(std::to_string(i) + " hears " + std::to_string(m.kind) + " from " +
                           (source == names.end() ? "-" : std::to_string(source->second)));
          };
        }
        if (together) {
          DeleteNodes(doomed);
        } else {
          MessageQueue::Batch batch;
          for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) delete *it;
        }
        for (size_t i = 0; i < graph.nodes.size(); ++i) {
          if (!stays[i]) {
            (void)graph.nodes[i].release();
            continue;
          }
          std::string links = std::to_string(i) + " reads";
          for (const auto& slot : graph.nodes[i]->slots) {
            for (Node* node : slot->GetConnections()) links += " " + std::to_string(names.at(node));
            if (Node* node = slot->GetConnectedNode()) links += " " + std::to_string(names.at(node));
            links += ";";
          }
          links += " read by " + std::to_string(graph.nodes[i]->GetReferrers().size());
          told.push_back(links);
          graph.nodes[i]->onMessage = nullptr;
        }
        return told;
      };
      ASSERT_EQ(survivorsAfter(true), survivorsAfter(false)) << c.name << ", seed " << seed;
    }
    EXPECT_GE(mostReaders, c.longestListsAtLeast) << c.name;
    EXPECT_GE(mostConnections, c.longestListsAtLeast) << c.name;
  }
}

}  // namespace
