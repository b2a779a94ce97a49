/*
 * Builds the nodes that give a document its structure: the root, its graphs and its settings.
 * Constructors attach named slots to each node, and static class objects describe those nodes and
 * slots in words. A load hands its nodes to the root through Adopt, and the root's destructor
 * deletes them together.
 */
#include "core/Document.h"
#include "core/Graph.h"
#include "core/MessageQueue.h"
#include "core/NodeClass.h"
#include "core/NodeDeletion.h"
#include "core/PropertiesNode.h"

namespace core {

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

// The slots let go first, so none still points at an owned node when those are deleted. Messages
// go last, which also drops what the deletions queued for this document.
Document::~Document() {
  graphs.DisconnectAll(false);
  movie.DisconnectAll(false);
  properties.DisconnectAll(false);
  DeleteNodes(owned_);
  MessageQueue::Get().RemoveMessagesTo(this);
}

void Document::Adopt(const std::vector<Node*>& nodes) {
  for (Node* node : nodes) {
    // The root may be in the list; owning itself would make its destructor delete it again.
    // Duplicates are not filtered, so each node must be passed once.
    if (node != this) owned_.push_back(node);
  }
}

void DeleteNodes(const std::vector<Node*>& nodes) { NodeDeletion::DeleteTogether(nodes); }

PropertiesNode::PropertiesNode() : Node(NodeType::Properties), bpm(this, kBpm, true, kMinimumBpm, kMaximumBpm) {
  bpm.DefaultNode().SetValue(kDefaultBpm);
}

// The slot keys below repeat the names in the constants above; change both together.
static NodeClassOf<Graph> NodeClass_Graph("Graph", {"Groups nodes, as an editor shows them; it draws nothing.",
                                                    {{"nodes", "the nodes of the group, of any type"}},
                                                    {}});
static NodeClassOf<Document> NodeClass_Document(
    "Document", {"The root of a document: the loader's result. Exactly one per document.",
                 {{"graphs", "the document's graphs"},
                  {"movie", "the movie to play; without one the player shows black"},
                  {"properties", "the document's settings; without them the tempo is 135 BPM"}},
                 {}});
static NodeClassOf<PropertiesNode> NodeClass_PropertiesNode(
    "Properties", {"Document-wide settings.",
                   {{"BPM", "the music's tempo in beats per minute; every time in a document is in beats", true}},
                   {}});

}  // namespace core
