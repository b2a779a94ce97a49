/*
 * Loads small JSON documents from text and checks the node tree they yield and the messages they
 * log. Entries are wrapped by Nodes() and loaded with LoadKept(), often while a LogCapture
 * listens, and the slots are then read through the returned document, which is null when the text
 * yields none. A parameterized table covers malformed input, where each text must log exactly one
 * error. The last two tests call LoadDocumentFromText() instead and count live nodes, to see what
 * is freed when a document is deleted or when a load yields none.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Document.h"
#include "core/Graph.h"
#include "core/NodeClass.h"
#include "core/PropertiesNode.h"
#include "core/ValueNode.h"
#include "document/JSONDeserializer.h"
#include "tests/support/KeptDocuments.h"
#include "tests/support/LoadDescription.h"
#include "tests/support/LogCapture.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace document;
using namespace scene;
using namespace timeline;

namespace {

// Adds no commas, so callers separate the entries themselves. The prefix is 10 characters long,
// and the offsets expected in the malformed table count on that: the first entry starts at offset
// 10.
std::string Nodes(const std::string& entries) { return "{\"nodes\":[" + entries + "]}"; }

// An empty list is valid input: all three stages are logged, nothing is reported beyond them, and
// the result is null because no entry made a Document.
TEST(JSONDeserializer, EmptyNodeListLogsProgressAndYieldsNoDocument) {
  LogCapture log;
  EXPECT_EQ(LoadKept(Nodes("")), nullptr);
  ASSERT_EQ(log.Messages().size(), 3u);
  // The whole text is compared, including the function name and number in the prefix, so changing
  // either in the loader fails here.
  EXPECT_EQ(log.Messages()[0].text, "[JSONDeserializer::JSONDeserializer():13]: Loading nodes...");
  EXPECT_EQ(log.Messages()[1].text, "[JSONDeserializer::JSONDeserializer():18]: Loading connections...");
  EXPECT_EQ(log.Messages()[2].text, "[JSONDeserializer::JSONDeserializer():23]: Loading done.");
}

// The entries are deliberately out of order: Graph 2 names 3 and 4 before they appear and 5 after
// it did. This can only work if connections are made once every node exists.
TEST(JSONDeserializer, LoadsAPlayableDocumentWithForwardAndBackwardReferences) {
  LogCapture log;
  Document* document = LoadKept(Nodes(R"(
    {"node":"Clip","id":5,"slots":{"Start time":{"default":16},"Clip Length":{"default":8.5}}},
    {"node":"Document","id":1,"name":"root","position":{"x":3.7,"y":-1.2},
     "slots":{"graphs":[2],"movie":3,"properties":4}},
    {"node":"Graph","id":2,"slots":{"nodes":[3,4,5]}},
    {"node":"Movie","id":3,"slots":{"clips":[5]}},
    {"node":"Properties","id":4,"slots":{"BPM":{"default":120}}}
  )"));
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  EXPECT_EQ(document->GetName(), "root");
  // Coordinates are rounded down, not towards zero: 3.7 becomes 3, but -1.2 becomes -2 where a
  // plain cast would give -1.
  EXPECT_EQ(document->GetPosition(), (Vec2{3, -2}));
  EXPECT_EQ(document->graphs.Get(0)->nodes.GetNodeCount(), 3u);
  EXPECT_EQ(document->properties.Get()->bpm.GetValue(), 120.0f);
  // The movie ends where its only clip does: start 16 plus length 8.5 is 24.5.
  EXPECT_EQ(document->movie.Get()->GetLength(), 24.5f);
}

// A value slot may carry both a default and the id of a node to connect. The id 7.9 is cut to 7,
// so it finds the Float node.
TEST(JSONDeserializer, FloatSlotTakesADefaultAndATruncatedId) {
  Document* document = LoadKept(Nodes(R"(
    {"node":"Document","id":1,"slots":{"properties":2}},
    {"node":"Properties","id":2,"slots":{"BPM":{"default":0.5,"id":7.9}}},
    {"node":"Float","id":7,"value":100}
  )"));
  ASSERT_NE(document, nullptr);
  PropertiesNode* properties = document->properties.Get();
  EXPECT_EQ(properties->bpm.GetValue(), 100.0f);
  // Disconnecting brings the default back, which shows that 0.5 was stored even though the
  // connected 100 hid it.
  properties->bpm.Connect(nullptr);
  EXPECT_EQ(properties->bpm.GetValue(), 0.5f);
}

// A multi slot keeps the order of the ids and drops a repeated one, so [6,4,5,4] leaves 6, 4, 5. A
// single slot given [4,5,6] is connected to each in turn and ends on 6.
TEST(JSONDeserializer, ArraysOfIdsFillMultiSlotsInOrderAndLeaveSingleSlotsOnTheLast) {
  Document* document = LoadKept(Nodes(R"(
    {"node":"Document","id":1,"slots":{"graphs":[2],"properties":[4,5,6]}},
    {"node":"Graph","id":2,"slots":{"nodes":[6,4,5,4]}},
    {"node":"Properties","id":4},{"node":"Properties","id":5},{"node":"Properties","id":6}
  )"));
  ASSERT_NE(document, nullptr);
  Graph* graph = document->graphs.Get(0);
  ASSERT_EQ(graph->nodes.GetNodeCount(), 3u);
  // Node 6 is first in the graph and last in the properties array, so both expressions must name
  // the same node.
  EXPECT_EQ(graph->nodes.GetNode(0), document->properties.Get());
  EXPECT_NE(graph->nodes.GetNode(1), graph->nodes.GetNode(2));
}

// Slots are applied to whichever node holds the id once all entries are read. The BPM of 90 stands
// in the first entry, yet it lands on the second node, the one named "second".
TEST(JSONDeserializer, LaterDuplicateIdTakesOverAndReceivesBothSlotSets) {
  Document* document = LoadKept(Nodes(R"(
    {"node":"Document","id":1,"slots":{"properties":2}},
    {"node":"Properties","id":2,"slots":{"BPM":{"default":90}}},
    {"node":"Properties","id":2,"name":"second"}
  )"));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->properties.Get()->GetName(), "second");
  EXPECT_EQ(document->properties.Get()->bpm.GetValue(), 90.0f);
}

// The skipped entry shares id 2 with a good node. Its slots must not be applied to that node: BPM
// stays 120 rather than 60.
TEST(JSONDeserializer, EntrySkippedForItsTypeLeavesTheNodeOfItsIdAlone) {
  LogCapture log;
  Document* document = LoadKept(Nodes(R"(
    {"node":"Document","id":1,"slots":{"properties":2}},
    {"node":"Properties","id":2,"slots":{"BPM":{"default":120}}},
    {"node":"Bogus","id":2,"slots":{"BPM":{"default":60},"Nonsense":1}}
  )"));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->properties.Get()->bpm.GetValue(), 120.0f);
  // One error only: had the slots of the skipped entry been looked up, "Nonsense" would have added
  // another.
  ASSERT_EQ(log.Errors().size(), 1u) << log.All();
  EXPECT_NE(log.Errors()[0].find("unknown node type 'Bogus'"), std::string::npos) << log.Errors()[0];
}

// Nesting of 1000 levels stays within the depth limit, while the table below expects 5000 levels
// inside an entry to be refused. The member is not one the loader complains about.
TEST(JSONDeserializer, EditorDataOfAThousandLevelsLoads) {
  std::string deep = std::string(1000, '[') + std::string(1000, ']');
  LogCapture log;
  Document* document = LoadKept(Nodes(R"({"node":"Document","id":1,"editor":)" + deep + "}"));
  EXPECT_NE(document, nullptr);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
}

// Connections are made in entry order: Graph 3 goes into Graph 2 first, so it is the later link,
// Graph 2 into Graph 3, that would close the loop and is refused.
TEST(JSONDeserializer, RefusedCycleNamesBothNodesByTypeAndId) {
  LogCapture log;
  LoadKept(Nodes(R"({"node":"Document","id":1,"slots":{"graphs":[2]}},
                    {"node":"Graph","id":2,"slots":{"nodes":[3]}},{"node":"Graph","id":3,"slots":{"nodes":[2]}})"));
  ASSERT_EQ(log.Errors().size(), 1u) << log.All();
  EXPECT_NE(log.Errors()[0].find("Connection of Graph 2 to slot 'nodes' of Graph 3 refused"), std::string::npos)
      << log.Errors()[0];
}

// Two Document entries are not an error; the last one in the text wins.
TEST(JSONDeserializer, LaterOfTwoDocumentsIsReturned) {
  Document* document = LoadKept(Nodes(R"({"node":"Document","id":1},{"node":"Document","id":2,"name":"b"})"));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->GetName(), "b");
}

// Two irregular connections, one error: the Properties node offered to the movie slot is reported
// and the slot stays empty, while the second 3 in "graphs" is dropped without a message.
TEST(JSONDeserializer, AConnectionOfTheWrongTypeIsNamedAndARepeatedOneDroppedQuietly) {
  LogCapture log;
  Document* document = LoadKept(Nodes(R"(
    {"node":"Document","id":1,"slots":{"movie":2,"graphs":[3,3]}},
    {"node":"Properties","id":2},{"node":"Graph","id":3}
  )"));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->movie.Get(), nullptr);
  EXPECT_EQ(document->graphs.GetNodeCount(), 1u);
  ASSERT_EQ(log.Errors().size(), 1u) << log.All();
  EXPECT_NE(
      log.Errors()[0].find("Node 1: slot 'movie' takes a Movie, but Properties 2 is a Properties; not connected."),
      std::string::npos)
      << log.Errors()[0];
}

struct MalformedCase {
  // Becomes part of the test's name through the generator at the end of the table, so it must be
  // unique and made of letters, digits or underscores.
  const char* name;
  // A std::string rather than a C string, because some texts contain a NUL byte that would
  // otherwise end them early.
  std::string text;
  const char* error;  // the one error expected, as a substring
  // False where the text as a whole or its "nodes" array is unusable; true where only one entry or
  // member is skipped and the Document entry still loads.
  bool yieldsDocument;
};

class JSONDeserializerMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(JSONDeserializerMalformed, LogsOneClearErrorAndGoesOn) {
  const MalformedCase& c = GetParam();
  LogCapture log;
  Document* document = LoadKept(c.text);
  std::vector<std::string> errors = log.Errors();
  // Stops the test on any other count, since errors[0] is read below.
  ASSERT_EQ(errors.size(), 1u) << log.All();
  EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
  // rfind with position 0 can match only at the start, so this asks whether the message begins
  // with a bracket.
  EXPECT_EQ(errors[0].rfind("[", 0), 0u) << "house prefix";
  EXPECT_EQ(document != nullptr, c.yieldsDocument);
  // The same broken text must also give the same outcome whether payloads are read while parsing
  // or from the finished tree.
  EXPECT_LOADS_ALIKE(c.text);
}

// The smallest entry that yields a document, 26 characters long. Rows append a bad entry after it,
// which is why messages speak of entry 1: entries are counted from 0.
const std::string kDocument = R"({"node":"Document","id":1})";

INSTANTIATE_TEST_SUITE_P(
    Table, JSONDeserializerMalformed,
    ::testing::Values(
        MalformedCase{"NotJson", "{\"nodes\": [", "not valid JSON at line 1, column 12 (offset 11): ", false},
        MalformedCase{"Empty", "", "not valid JSON", false},
        MalformedCase{"TrailingComma", Nodes(kDocument + ","), "not valid JSON", false},
        MalformedCase{"StartsWithANul", std::string(1, '\0') + Nodes(kDocument),
                      "holds a NUL byte at line 1, column 1 (offset 0)", false},
        MalformedCase{"NulAfterTheDocument", Nodes(kDocument) + std::string("\n\0{\"x\":1}", 9),
                      "holds a NUL byte at line 2, column 1 (offset 39)", false},
        MalformedCase{"NulInAString", std::string(R"({"nodes":[{"node":"Docu)") + '\0' + R"(ment","id":1}]})",
                      "holds a NUL byte at line 1, column 24 (offset 23)", false},
        MalformedCase{"NumberPastTheLargestDouble", Nodes(R"({"node":"Document","id":1,"editor":1.8e308})"),
                      "column 46 (offset 45): Number too big to be stored in double.", false},
        MalformedCase{"DeepNesting", std::string(100000, '['), "deeper than", false},
        MalformedCase{"DeepInsideEntry", Nodes(kDocument + ",{\"x\":" + std::string(5000, '[') + "}"), "deeper than",
                      false},
        MalformedCase{"TopLevelArray", "[1,2]", "no \"nodes\" array", false},
        MalformedCase{"NoNodes", "{\"node\":[]}", "no \"nodes\" array", false},
        MalformedCase{"NodesNotArray", "{\"nodes\":{}}", "no \"nodes\" array", false},
        MalformedCase{"EntryNotObject", Nodes(kDocument + ",7"), "entry 1 is not an object", true},
        MalformedCase{"MissingId", Nodes(kDocument + ",{\"node\":\"Graph\"}"), "entry 1: skipped", true},
        MalformedCase{"IdNotInteger", Nodes(kDocument + ",{\"node\":\"Graph\",\"id\":1.5}"), "'id'", true},
        MalformedCase{"MissingType", Nodes(kDocument + ",{\"id\":2}"), "Node 2: skipped", true},
        MalformedCase{"TypeNotString", Nodes(kDocument + ",{\"node\":3,\"id\":2}"), "'node'", true},
        MalformedCase{"UnknownType",
                      Nodes(R"({"node":"Document","id":1,"slots":{"graphs":[2]}},{"node":"Gr4ph","id":2})"),
                      "unknown node type 'Gr4ph'", true},
        MalformedCase{"FloatWithoutValue", Nodes(kDocument + ",{\"node\":\"Float\",\"id\":2}"), "'value'", true},
        MalformedCase{"FloatValueString", Nodes(kDocument + ",{\"node\":\"Float\",\"id\":2,\"value\":\"1\"}"),
                      "'value'", true},
        MalformedCase{"Vec3MissingZ", Nodes(kDocument + R"(,{"node":"Vec3","id":2,"value":{"x":1,"y":2}})"), "'value'",
                      true},
        MalformedCase{"NameNotString", Nodes(R"({"node":"Document","id":1,"name":5})"), "'name'", true},
        MalformedCase{"PositionNotObject", Nodes(R"({"node":"Document","id":1,"position":[1,2]})"), "'position'", true},
        MalformedCase{"SlotsNotObject", Nodes(R"({"node":"Document","id":1,"slots":[]})"), "'slots'", true},
        MalformedCase{"NoSuchSlot", Nodes(R"({"node":"Document","id":1,"slots":{"Movie":2}})"),
                      "[JSONDeserializer::ConnectSlots():119]: No such slot: Movie", true},
        MalformedCase{"UndefinedId", Nodes(R"({"node":"Document","id":1,"slots":{"movie":9}})"),
                      "refers to id 9, which no entry defines", true},
        MalformedCase{"IdOfWrongKind", Nodes(R"({"node":"Document","id":1,"slots":{"movie":"2"}})"),
                      "neither an id nor an array of ids", true},
        MalformedCase{"ArrayElementNotId", Nodes(R"({"node":"Document","id":1,"slots":{"graphs":[1.5]}})"),
                      "not an integer id", true},
        MalformedCase{"ValueSlotWithoutDefault",
                      Nodes(kDocument + R"(,{"node":"Properties","id":2,"slots":{"BPM":{"id":3}}})"),
                      "without a valid \"default\"", true},
        MalformedCase{"ValueSlotIdOutOfRange",
                      Nodes(kDocument + R"(,{"node":"Properties","id":2,"slots":{"BPM":{"default":1,"id":1e30}}})"),
                      "not a 32-bit number", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Entry 2 is refused for its type and reported once. Both slots that name it stay quiet, unlike a
// reference to an id that no entry defines, which is an error of its own.
TEST(JSONDeserializer, ReferencesToARefusedEntryAreDroppedWithoutAnotherError) {
  LogCapture log;
  LoadKept(Nodes(R"({"node":"Document","id":1,"slots":{"movie":2,"graphs":[2]}},{"node":"Film","id":2})"));
  EXPECT_EQ(log.Errors().size(), 1u) << log.All();
}

}  // namespace

namespace {

// The movie receives the clip while the clip's track is still its default 0; only the later entry
// connects the track to the Float of value 3. The movie has to notice that change, or the clip
// would be missing from track 3.
TEST(JSONDeserializer, ClipTrackConnectedAfterItsMovieStillSortsIntoThatTrack) {
  Document* document = LoadKept(Nodes(R"(
    {"node":"Document","id":1,"slots":{"movie":2}},
    {"node":"Movie","id":2,"slots":{"clips":[3]}},
    {"node":"Clip","id":3,"slots":{"Track":{"default":0,"id":4}}},
    {"node":"Float","id":4,"value":3}
  )"));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->movie.Get()->GetTrack(3).size(), 1u);
}

}  // namespace

#include "timeline/FloatSplineNode.h"

namespace {

// The payload is pasted directly after the id, so it must begin with a comma. Taking the log as a
// parameter means the caller has a capture in place before the load starts.
FloatSplineNode* LoadSpline(const std::string& payload, LogCapture& log) {
  Document* document = LoadKept(
      Nodes(R"({"node":"Document","id":1,"slots":{"graphs":[2]}},{"node":"Graph","id":2,"slots":{"nodes":[3]}},)"
            R"({"node":"Float Spline","id":3)" +
            payload + "}"));
  (void)log;
  // The cast is unchecked and relies on entry 3 being written as a "Float Spline" just above.
  return document ? static_cast<FloatSplineNode*>(document->graphs.Get(0)->nodes.GetNode(0)) : nullptr;
}

// The base keys are given with time 4 before time 0 and must come out sorted, each keeping its own
// flags.
TEST(JSONDeserializer, SplineKeysArriveSortedWithTheirFlags) {
  LogCapture log;
  FloatSplineNode* spline =
      LoadSpline(R"(,"base":[{"time":4,"value":8,"autotangent":true,"breakpoint":false,"linear":false},)"
                 R"({"time":0,"value":0,"autotangent":true,"breakpoint":true,"linear":true}],)"
                 R"("beat_quantizer":[{"time":1,"value":1,"autotangent":false,"breakpoint":false,"linear":false}])",
                 log);
  ASSERT_NE(spline, nullptr);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  const auto& base = spline->GetComponent(SplineComponentType::Base).keys;
  ASSERT_EQ(base.size(), 2u);
  EXPECT_EQ(base[0].time, 0);
  EXPECT_TRUE(base[0].linear && base[0].breakpoint);
  // Time 2 is halfway between the keys (0, 0) and (4, 8), so the value is 8 * 2 / 4 = 4.
  EXPECT_EQ(spline->Evaluate(2), 4);
  EXPECT_EQ(spline->GetComponent(SplineComponentType::BeatQuantizer).keys.size(), 1u);
}

// Three separate faults in one entry: a slot that cannot be named, a noise key without its flags,
// and a base that is no array.
TEST(JSONDeserializer, SplineTimeCannotBeAddressedAndBadKeysAreSkipped) {
  LogCapture log;
  FloatSplineNode* spline =
      LoadSpline(R"(,"slots":{"Time":{"default":1}},"noise":[{"time":1,"value":2}],"base":5)", log);
  ASSERT_NE(spline, nullptr);
  std::vector<std::string> errors = log.Errors();
  ASSERT_EQ(errors.size(), 3u) << log.All();
  // The errors come in the loader's order, components first and slots last, although the text
  // gives "slots", "noise" and "base".
  EXPECT_NE(errors[0].find("'base'"), std::string::npos);
  EXPECT_NE(errors[1].find("'noise'"), std::string::npos);
  EXPECT_EQ(errors[2], "[JSONDeserializer::ConnectSlots():119]: No such slot: Time");
  EXPECT_TRUE(spline->GetComponent(SplineComponentType::Noise).keys.empty());
}

// Counts its live instances so a test sees which nodes a load leaves behind.
class CountedNode : public Node {
 public:
  // The input slot takes nodes of any type, which lets the tests below chain these nodes to one
  // another.
  CountedNode() : Node(NodeType::Graph), input(NodeType::Any, this, MakeSlotName("in"), true, true, true) { ++live; }
  ~CountedNode() override { --live; }
  Slot input;
  // Shared by all tests in the program. The checks compare absolute counts, so a test that leaves
  // an instance alive would upset the ones after it.
  static inline int live = 0;
};
// Being a namespace-scope object, it exists before any test runs, and its name is the one the JSON
// entries use.
const NodeClassOf<CountedNode> kCountedClass("Counted Test Node");

TEST(JSONDeserializer, DeletingTheDocumentDeletesEveryNodeOfItsLoad) {
  // Linked both ways and one of them outside every graph.
  Document* document = LoadDocumentFromText(Nodes(R"(
    {"node":"Document","id":1,"slots":{"graphs":[2]}},
    {"node":"Graph","id":2,"slots":{"nodes":[3]}},
    {"node":"Counted Test Node","id":3,"slots":{"in":[4]}},
    {"node":"Counted Test Node","id":4,"slots":{"in":[5]}},
    {"node":"Counted Test Node","id":5},{"node":"Counted Test Node","id":5}
  )"));
  ASSERT_NE(document, nullptr);
  // Nodes 3 and 4 and both entries of id 5 make four. The first node 5 lost its id to the second
  // and is connected to nothing, yet it must be freed as well.
  EXPECT_EQ(CountedNode::live, 4);
  delete document;
  EXPECT_EQ(CountedNode::live, 0);
}

// Nodes were made and connected before the load turned out to hold no Document. The caller gets
// null and so has nothing to delete; the loader must free them itself.
TEST(JSONDeserializer, ALoadWithoutADocumentLeavesNoNodes) {
  EXPECT_EQ(LoadDocumentFromText(Nodes(R"({"node":"Counted Test Node","id":3,"slots":{"in":[4]}},
                                                      {"node":"Counted Test Node","id":4})")),
            nullptr);
  EXPECT_EQ(CountedNode::live, 0);
}

}  // namespace
