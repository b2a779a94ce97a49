/*
 * Checks the class registry and the nodes it creates. A table pairs each expected class name with
 * its type code, and the registry must find, create and count exactly those. The other tests cover
 * name lookup, slot names shared between nodes of one class, the default value of a properties
 * slot, and which node types a document's and a graph's slots accept.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/Document.h"
#include "core/NodeClass.h"
#include "core/PropertiesNode.h"
#include "core/ValueNode.h"
#include "tests/core/NodeProbe.h"

using namespace core;

namespace {

// Every type name that has landed in the engine so far, with its type code.
const std::pair<const char*, int32_t> kLinkedClasses[] = {
    {"Float", NodeType::Float},
    {"Vec3", NodeType::Vec3},
    {"Vec4", NodeType::Vec4},
    {"String", NodeType::String},
    {"Texture", NodeType::Texture},
    {"Graph", NodeType::Graph},
    {"Document", NodeType::Document},
    {"Properties", NodeType::Properties},
    {"Movie", NodeType::Movie},
    {"Clip", NodeType::Clip},
    {"Static Mesh", NodeType::Mesh},
    {"Stub", NodeType::Stub},
    {"Pass", NodeType::Pass},
    {"Material", NodeType::Material},
    {"Solid Material", NodeType::Material},
    {"Drawable", NodeType::Drawable},
    {"Camera", NodeType::Camera},
    {"Scene", NodeType::Scene},
    {"Scene Time", NodeType::Float},
    {"Global Time", NodeType::Float},
    {"Floats To Vec3", NodeType::Vec3},
    {"Float Spline", NodeType::Float},
};

TEST(NodeClassRegistry, EveryClassIsLinkedAndCreatesItsType) {
  for (const auto& [name, type] : kLinkedClasses) {
    const NodeClass* nodeClass = NodeClassRegistry::Get().Find(name);
    ASSERT_NE(nodeClass, nullptr) << name;
    // Create hands over a node that the caller owns, so it goes straight into a unique_ptr.
    std::unique_ptr<Node> node(nodeClass->Create());
    EXPECT_EQ(node->GetType(), type) << name;
  }
  // The loop cannot notice a registered class that the table lacks; the count does. A newly linked
  // class therefore needs its own row. Rows are counted by name, since several names share one
  // type.
  EXPECT_EQ(NodeClassRegistry::Get().GetNames().size(), std::size(kLinkedClasses));
}

TEST(NodeClassRegistry, NamesAreCaseSensitiveAndNoneMakesAVec2) {
  EXPECT_EQ(NodeClassRegistry::Get().Find("float"), nullptr);
  EXPECT_EQ(NodeClassRegistry::Get().Find(""), nullptr);
  for (const std::string& name : NodeClassRegistry::Get().GetNames()) {
    std::unique_ptr<Node> node(NodeClassRegistry::Get().Find(name)->Create());
    EXPECT_NE(node->GetType(), NodeType::Vec2) << name;
  }
}

TEST(NodeClassRegistry, NodesOfOneClassShareTheirSlotNames) {
  const NodeClass* properties = NodeClassRegistry::Get().Find("Properties");
  // static_cast checks nothing at run time, so this relies on "Properties" creating a
  // PropertiesNode.
  std::unique_ptr<PropertiesNode> a(static_cast<PropertiesNode*>(properties->Create()));
  std::unique_ptr<PropertiesNode> b(static_cast<PropertiesNode*>(properties->Create()));
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->bpm.GetName(), b->bpm.GetName());
}

TEST(PropertiesNode, TempoDefaultsTo135AndFollowsAConnectedFloat) {
  PropertiesNode properties;
  EXPECT_EQ(properties.bpm.GetValue(), 135.0f);
  FloatNode tempo;
  tempo.SetValue(120.0f);
  properties.bpm.Connect(&tempo);
  EXPECT_EQ(properties.bpm.GetValue(), 120.0f);
  properties.bpm.Disconnect(&tempo);
  // Disconnecting brings back the slot's own default, not the last value read through the
  // connection, which was 120.
  EXPECT_EQ(properties.bpm.GetValue(), 135.0f);
}

TEST(Document, GraphsTakeOnlyGraphsWhileAGraphTakesAnything) {
  Document document;
  Graph graph;
  NodeProbe scene(NodeType::Scene);
  // The same scene node is refused here and accepted by graph.nodes below, so the refusal comes
  // from the slot's accepted type, not from the node.
  EXPECT_FALSE(document.graphs.Connect(&scene));
  EXPECT_TRUE(document.graphs.Connect(&graph));
  EXPECT_TRUE(graph.nodes.Connect(&scene));
  EXPECT_EQ(document.movie.GetNode(), nullptr);
  EXPECT_FALSE(document.IsReady()) << "movie and properties are empty";
}

}  // namespace
