#pragma once

#include <rapidjson/fwd.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Math.h"
#include "document/EntryPayload.h"
#include "document/NodesById.h"

namespace core {
class CycleProof;
}
namespace core {
class Document;
}
namespace core {
class NodeClass;
}
namespace core {
class Node;
}
namespace core {
class Slot;
}

namespace document {

// Texture and mesh payloads are decoded from the parser's events straight
// into their buffers; reading them from the whole parsed tree is the
// reference that way is checked against.
enum class PayloadReading { kWhileParsing, kFromTree };

// Entries connect their slots after the entries of the nodes they read, so
// no change floods down a graph still being built; connecting them as
// listed is the reference that order is checked against.
enum class ConnectingOrder { kDependencyFirst, kAsListed };

// Parses a document's text into a tree as the loader does (nesting bounded,
// numbers correctly rounded whatever their exponent); false when it was
// refused, which is logged with the place.
bool ParseDocumentTree(const std::string& text, rapidjson::Document& dom);

// Turns one document text into live nodes: all nodes and their payloads
// first, then slot defaults and connections, so references may point
// forward. Lives only for one load; the nodes outlive it.
class JSONDeserializer {
 public:
  // `file` names the document in messages and in its nodes' origins; it
  // must outlive the nodes.
  explicit JSONDeserializer(const std::string& text, PayloadReading reading = PayloadReading::kWhileParsing,
                            ConnectingOrder connecting = ConnectingOrder::kDependencyFirst,
                            const std::string* file = nullptr);

  core::Document* GetDocument() const { return document; }
  // False when the text was refused before its nodes were read (the reason
  // is logged already).
  bool NodesRead() const { return nodesRead; }

 private:
  void DeserializeEntry(const rapidjson::Value& entry, size_t index);
  void RecordTargets(const rapidjson::Value& entry, size_t index, int32_t id, core::Node* node);
  // Every connection the entries may ask for, for the cycle proof.
  void CollectConnections(const rapidjson::Value& nodes,
                          std::vector<std::pair<core::Slot*, core::Node*>>& connections) const;
  void CollectEntryConnections(const rapidjson::Value& entry, size_t index,
                               std::vector<std::pair<core::Slot*, core::Node*>>& connections) const;
  // The entries' indices in the order their slots are best connected in.
  std::vector<size_t> ConnectionOrder(const core::CycleProof& proof) const;
  // Connects the slots of every entry, in `order`.
  void ConnectEntries(const rapidjson::Value& nodes, const std::vector<size_t>& order);
  void ConnectSlots(const rapidjson::Value& entry, size_t index);
  // Warns of the slots a node's class wants set that the entry leaves out.
  void ReportUnsetSlots(const rapidjson::Value* slots, core::Node* node, size_t index) const;
  // Warns of members an entry of the class would never read, such as a
  // misspelt payload key.
  void ReportUnknownMembers(const rapidjson::Value& entry, const core::NodeClass& nodeClass, int32_t id) const;
  // The class's own reader reads the entry's payload.
  void ApplyPayload(const core::NodeClass& nodeClass, const rapidjson::Value& entry, core::Node* node, int32_t id);
  void SetSlot(const rapidjson::Value& value, core::Slot* slot, const std::string& key, int32_t id);
  void ConnectById(core::Slot* slot, int32_t targetId, const std::string& key, int32_t id);

  // By entry index; the entry being read has `currentPayload`, or null when
  // its payload members are in the tree.
  std::map<size_t, EntryPayload> payloads;
  EntryPayload* currentPayload = nullptr;
  std::vector<core::Node*> createdNodes;
  std::vector<bool> entryMadeNode;
  NodesById nodesById;
  // The slot and target id of each connection an entry may ask for, read
  // as its node was made; by entry index, with the node they were read on.
  struct EntryTargets {
    core::Node* node = nullptr;
    int32_t id = 0;
    size_t first = 0;
    size_t count = 0;
  };
  std::vector<EntryTargets> entryTargets;
  std::vector<std::pair<core::Slot*, int32_t>> slotTargets;
  // Ids of entries that were refused; references to them are dropped quietly.
  std::unordered_set<int32_t> skippedIds;
  core::Document* document = nullptr;
  const std::string* file = nullptr;
  // Every file of the production the entries named, each once, in the order
  // first named; the document keeps them.
  std::vector<std::string> namedFiles;
  bool nodesRead = false;
  // A payload cannot claim more numbers than the whole text could hold.
  size_t textLength = 0;
};

// The Document node of the text, or null when it holds none. Deleting the
// document deletes every node of the load. `nodesRead` tells a text that
// holds no "Document" node from one that could not be read at all.
core::Document* LoadDocumentFromText(const std::string& text, bool* nodesRead = nullptr,
                                     PayloadReading reading = PayloadReading::kWhileParsing,
                                     ConnectingOrder connecting = ConnectingOrder::kDependencyFirst,
                                     const std::string* file = nullptr);

}  // namespace document
