#pragma once

#include <rapidjson/fwd.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Math.h"

class Document;
class Node;
class Slot;

// Turns one document text into live nodes: all nodes and their payloads
// first, then slot defaults and connections, so references may point
// forward. Lives only for one load; the nodes outlive it.
class JSONDeserializer {
 public:
  explicit JSONDeserializer(const std::string& text);

  Document* GetDocument() const { return document; }
  // False when the text was refused before its nodes were read (the reason
  // is logged already).
  bool NodesRead() const { return nodesRead; }

 private:
  void DeserializeEntry(const rapidjson::Value& entry, size_t index);
  void ConnectSlots(const rapidjson::Value& entry, size_t index);
  void ApplyPayload(const std::string& typeName, const rapidjson::Value& entry, Node* node, int32_t id);
  void SetSlot(const rapidjson::Value& value, Slot* slot, const std::string& key, int32_t id);
  void ConnectById(Slot* slot, int32_t targetId, const std::string& key, int32_t id);
  void DeserializeTextureNode(const rapidjson::Value& entry, Node* node, int32_t id);
  void DeserializeMeshNode(const rapidjson::Value& entry, Node* node, int32_t id);
  void DeserializeSplineNode(const rapidjson::Value& entry, Node* node, int32_t id);

  std::vector<Node*> createdNodes;
  std::vector<bool> entryMadeNode;
  std::unordered_map<int32_t, Node*> nodesById;
  // Ids of entries that were refused; references to them are dropped quietly.
  std::unordered_set<int32_t> skippedIds;
  Document* document = nullptr;
  bool nodesRead = false;
  // A payload cannot claim more numbers than the whole text could hold.
  size_t textLength = 0;
};

// The Document node of the text, or null when it holds none. Deleting the
// document deletes every node of the load. `nodesRead` tells a text that
// holds no "Document" node from one that could not be read at all.
Document* LoadDocumentFromText(const std::string& text, bool* nodesRead = nullptr);

bool ReadVec2(const rapidjson::Value& object, Vec2* out);
bool ReadVec3(const rapidjson::Value& object, Vec3* out);
bool ReadVec4(const rapidjson::Value& object, Vec4* out);
