/*
 * Gives the graph, document and properties nodes their named slots and ties each type to a string
 * name through a static object. A document gathers raw node pointers through Adopt and holds them
 * until its destructor deletes them together.
 */
#include "core/Document.h"
#include "core/Graph.h"
#include "core/MessageQueue.h"
#include "core/NodeClass.h"
#include "core/NodeDeletion.h"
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

Document::~Document() {
  // The slots let go first, while the nodes they connect to still exist.
  graphs.DisconnectAll(false);
  movie.DisconnectAll(false);
  properties.DisconnectAll(false);
  DeleteNodes(owned_);
  // The queue keeps raw target pointers, so a message left waiting for this document would be
  // delivered to freed memory.
  MessageQueue::Get().RemoveMessagesTo(this);
}

void Document::Adopt(const std::vector<Node*>& nodes) {
  for (Node* node : nodes) {
    // A document that owned itself would be deleted again from its own destructor.
    if (node != this) owned_.push_back(node);
  }
}

void DeleteNodes(const std::vector<Node*>& nodes) { NodeDeletion::DeleteTogether(nodes); }

PropertiesNode::PropertiesNode() : Node(NodeType::Properties), bpm(this, kBpm, true, kMinimumBpm, kMaximumBpm) {
  bpm.DefaultNode().SetValue(kDefaultBpm);
}

static NodeClassOf<Graph> NodeClass_Graph("Graph");
static NodeClassOf<Document> NodeClass_Document("Document");
static NodeClassOf<PropertiesNode> NodeClass_PropertiesNode("Properties");
