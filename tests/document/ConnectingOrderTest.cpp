// Entries connected dependency-first against entries connected as listed:
// random documents of the node classes that need no GPU, at several seeds,
// must leave the same graph, the same values once brought up to date, and
// the same messages. Only the order of the messages may differ, as a refused
// connection is said when its entry connects.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/ValueSlot.h"
#include "document/JSONDeserializer.h"
#include "tests/support/LoadDescription.h"
#include "tests/support/LogCapture.h"
#include "timeline/ClipNode.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace document;
using namespace scene;
using namespace timeline;

namespace {

// Ids 1..count, with some refused, some repeated and one never given.
class RandomDocument {
 public:
  explicit RandomDocument(unsigned seed) : random_(seed) {}

  std::string Text() {
    // Now and then large, with long lists: a load asks ahead for what it
    // will read dozens of entries and list items further on.
    const bool large = Chance(15);
    const int count = large ? Between(40, 160) : Between(4, 40);
    longestList_ = large ? 60 : 8;
    std::vector<std::string> entries{R"({"node":"Document","id":1,"slots":{"graphs":[2],"movie":3,"properties":4}})",
                                     R"({"node":"Graph","id":2,"slots":{"nodes":)" + Ids(count) + "}}",
                                     R"({"node":"Movie","id":3,"slots":{"clips":)" + Ids(count) + "}}",
                                     R"({"node":"Properties","id":4,"slots":{"BPM":)" + FloatSlot(count) + "}}"};
    for (int id = 5; id <= count; ++id) entries.push_back(Entry(Chance(10) ? Between(1, count) : id, count));
    std::shuffle(entries.begin(), entries.end(), random_);
    std::string text = R"({"nodes":[)";
    for (size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
    return text + "]}";
  }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  // An id of the document, or now and then one that no entry has.
  int Reference(int count) { return Chance(5) ? count + 7 : Between(1, count); }
  std::string Ids(int count) {
    std::string list = "[";
    for (int i = Between(0, longestList_); i > 0; --i) list += std::to_string(Reference(count)) + (i > 1 ? "," : "");
    return list + "]";
  }
  std::string FloatSlot(int count) {
    std::string slot = R"({"default":)" + std::to_string(Between(0, 64)) + ".25";
    if (Chance(60)) slot += R"(,"id":)" + std::to_string(Reference(count));
    return slot + "}";
  }
  std::string Entry(int id, int count) {
    const std::string head = R"({"id":)" + std::to_string(id) + R"(,"node":)";
    switch (Between(0, 4)) {
      case 0: return head + R"("Float","value":)" + std::to_string(Between(-8, 64)) + ".5}";
      case 1:
        return head + R"("Clip","slots":{"Start time":)" + FloatSlot(count) + R"(,"Clip Length":)" + FloatSlot(count) +
               R"(,"Track":)" + FloatSlot(count) + "}}";
      case 2: return head + R"("Float Spline","slots":{"Time":)" + FloatSlot(count) + "}}";
      case 3: return head + R"("Global Time"})";
      default: return head + R"("Graph","slots":{"nodes":)" + Ids(count) + "}}";
    }
  }

  std::mt19937 random_;
  int longestList_ = 8;
};

// What a load leaves, with its messages sorted, and the values its nodes
// hold once each is brought up to date.
std::string DescribeConnected(const std::string& text, ConnectingOrder connecting) {
  std::vector<std::string> messages;
  Document* document;
  {
    LogCapture log;
    document = LoadDocumentFromText(text, nullptr, PayloadReading::kWhileParsing, connecting);
    for (const auto& message : log.Messages()) messages.push_back(message.text);
  }
  std::sort(messages.begin(), messages.end());
  std::ostringstream out;
  out.precision(9);
  for (const std::string& message : messages) out << message << "\n";
  if (!document) return out.str() + "no document\n";
  std::vector<Node*> nodes = document->GetOwned();
  nodes.insert(nodes.begin(), document);
  for (Node* node : nodes) {
    node->Update();
    out << node->Describe() << "\n";
    for (Slot* slot : node->GetInputSlots()) {
      load_description::DescribeSlot(out, slot);
      if (auto* floatSlot = dynamic_cast<::FloatSlot*>(slot)) out << "  value " << floatSlot->GetValue() << "\n";
    }
    if (auto* movie = dynamic_cast<MovieNode*>(node)) {
      out << "  length " << movie->GetLength() << "\n";
      for (int track = 0; track < MovieNode::kTrackCount; ++track) {
        out << "  track " << track << ":";
        for (ClipNode* clip : movie->GetTrack(track)) out << " " << clip->Describe();
        out << "\n";
      }
    }
  }
  delete document;
  return out.str();
}

TEST(ConnectingOrder, DependencyFirstLeavesWhatConnectingAsListedLeaves) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    RandomDocument documents(seed);
    for (int round = 0; round < 200; ++round) {
      const std::string text = documents.Text();
      const std::string reference = DescribeConnected(text, ConnectingOrder::kAsListed);
      ASSERT_EQ(DescribeConnected(text, ConnectingOrder::kDependencyFirst), reference)
          << "seed " << seed << ", round " << round << ":\n"
          << text;
    }
  }
}

}  // namespace
