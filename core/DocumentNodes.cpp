#include "core/Document.h"
#include "core/Graph.h"
#include "core/NodeClass.h"
#include "core/PropertiesNode.h"

namespace {
const SlotName kNodes = MakeSlotName("nodes");
const SlotName kGraphs = MakeSlotName("graphs");
const SlotName kMovie = MakeSlotName("movie");
const SlotName kProperties = MakeSlotName("properties");
const SlotName kBpm = MakeSlotName("BPM");
constexpr float kMinimumBpm = 60.0f;
constexpr float kMaximumBpm = 160.0f;
}  // namespace

Graph::Graph() : Node(NodeType::Graph), nodes(NodeType::Any, this, kNodes, true, true, true) {}

Document::Document()
    : Node(NodeType::Document),
      graphs(this, kGraphs, true),
      movie(this, kMovie, false),
      properties(this, kProperties, false) {}

PropertiesNode::PropertiesNode() : Node(NodeType::Properties), bpm(this, kBpm, true, kMinimumBpm, kMaximumBpm) {
  bpm.DefaultNode().SetValue(kDefaultBpm);
}

static NodeClassOf<Graph> NodeClass_Graph("Graph");
static NodeClassOf<Document> NodeClass_Document("Document");
static NodeClassOf<PropertiesNode> NodeClass_PropertiesNode("Properties");
