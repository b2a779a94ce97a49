// Building nodes from a parsed document: each entry made through its node
// class and given its payload, then every slot connected or set. The text
// is parsed in DocumentParse.cpp.
#include "document/JSONDeserializer.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>
#include <utility>

#include "core/CycleProof.h"
#include "core/Document.h"
#include "core/Logger.h"
#include "core/LookAhead.h"
#include "core/NearestName.h"
#include "core/NodeClass.h"
#include "core/ValueSlot.h"
#include "document/DocumentParse.h"
#include "document/EnumMapper.h"
#include "document/JsonMember.h"
#include "document/PayloadSource.h"

using namespace core;

namespace document {

using rapidjson::Value;

namespace {

void ReportEntry(size_t index, int32_t id, bool hasId, const char* problem, const char* member) {
  if (hasId) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::ReportEntry"), "Node %d: %s '%s'.", id, problem,
                  member);
  } else {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::ReportEntry"), "Node entry %zu: %s '%s'.", index,
                  problem, member);
  }
}

std::vector<std::string> InputSlotNames(const Node* node) {
  std::vector<std::string> names;
  for (const Slot* slot : node->GetInputSlots()) names.push_back(*slot->GetName());
  return names;
}

Slot* InputSlotNamed(Node* node, std::string_view name) {
  for (Slot* slot : node->GetInputSlots()) {
    if (*slot->GetName() == name) return slot;
  }
  return nullptr;
}

// A number truncated toward zero, when it fits a 32-bit id.
bool TruncateToId(double number, int32_t* id) {
  double truncated = std::trunc(number);
  if (!(truncated >= INT32_MIN && truncated <= INT32_MAX)) return false;
  *id = static_cast<int32_t>(truncated);
  return true;
}

// An entry's "slots" object, if it has one.
const Value* SlotsOf(const Value& entry) {
  const Value* slots = entry.IsObject() ? JsonMember(entry, "slots") : nullptr;
  return slots && slots->IsObject() ? slots : nullptr;
}

// Calls `take(slot, targetId)` for every connection an entry's "slots" may
// ask for, read as leniently as the connecting pass reads them or more so,
// and without a word: a proof over more connections than are made still
// holds for the ones that are.
template <typename Take>
void ForEachTarget(const Value& entry, Node* node, Take take) {
  const Value* slots = SlotsOf(entry);
  if (!slots) return;
  for (auto member = slots->MemberBegin(); member != slots->MemberEnd(); ++member) {
    Slot* slot = InputSlotNamed(node, std::string_view(member->name.GetString(), member->name.GetStringLength()));
    if (!slot) continue;
    auto add = [&](const Value& target) {
      int32_t targetId;
      if (target.IsNumber() && TruncateToId(target.GetDouble(), &targetId)) take(slot, targetId);
    };
    const Value& value = member->value;
    if (value.IsArray()) {
      for (const Value& element : value.GetArray()) add(element);
    } else if (value.IsObject()) {
      if (const Value* target = JsonMember(value, "id")) add(*target);
    } else {
      add(value);
    }
  }
}

}  // namespace

JSONDeserializer::JSONDeserializer(const std::string& text, PayloadReading reading, ConnectingOrder connecting,
                                   const std::string* file)
    : file(file), textLength(text.size()) {
  LogSubjectScope subject(file, nullptr);
  rapidjson::Document dom;
  if (!ParseDocument(text, dom, reading, payloads)) return;
  const Value* nodes = dom.IsObject() ? JsonMember(dom, "nodes") : nullptr;
  if (!nodes || !nodes->IsArray()) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::JSONDeserializer"),
                  "Document has no \"nodes\" array; not loaded.");
    return;
  }
  Logger::Print(LogLevel::Info, L"[JSONDeserializer::JSONDeserializer():13]: ", "Loading nodes...");
  entryMadeNode.assign(nodes->Size(), false);
  entryTargets.assign(nodes->Size(), EntryTargets{});
  for (rapidjson::SizeType i = 0; i < nodes->Size(); ++i) DeserializeEntry((*nodes)[i], i);
  Logger::Print(LogLevel::Info, L"[JSONDeserializer::JSONDeserializer():18]: ", "Loading connections...");
  {
    std::vector<std::pair<Slot*, Node*>> connections;
    CollectConnections(*nodes, connections);
    CycleProof proof(std::move(connections));
    if (connecting == ConnectingOrder::kDependencyFirst) {
      ConnectEntries(*nodes, ConnectionOrder(proof));
    } else {
      for (rapidjson::SizeType i = 0; i < nodes->Size(); ++i) ConnectSlots((*nodes)[i], i);
    }
  }
  Logger::Print(LogLevel::Info, L"[JSONDeserializer::JSONDeserializer():23]: ", "Loading done.");
  nodesRead = true;
  // Nothing could ever reach nodes without a document, so they go at once.
  if (document) {
    document->Adopt(createdNodes);
    document->SetNamedFiles(std::move(namedFiles));
  } else {
    DeleteNodes(createdNodes);
  }
}

void JSONDeserializer::DeserializeEntry(const Value& entry, size_t index) {
  LogSubjectScope subject(nullptr, nullptr);
  subject.SetEntry(static_cast<int64_t>(index));
  if (!entry.IsObject()) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::DeserializeEntry"),
                  "Node entry %zu is not an object; skipped.", index);
    return;
  }
  const Value* id = JsonMember(entry, "id");
  if (!id || !id->IsInt()) {
    ReportEntry(index, 0, false, "skipped, it has no integer member", "id");
    return;
  }
  int32_t nodeId = id->GetInt();
  const Value* type = JsonMember(entry, "node");
  if (!type || !type->IsString()) {
    ReportEntry(index, nodeId, true, "skipped, it has no string member", "node");
    skippedIds.insert(nodeId);
    return;
  }
  std::string typeName(type->GetString(), type->GetStringLength());
  const NodeClass* nodeClass = NodeClassRegistry::Get().Find(typeName);
  if (!nodeClass) {
    const std::string suggestion = DidYouMean(typeName, NodeClassRegistry::Get().GetNames());
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::DeserializeEntry"),
                  "Node %d: skipped, unknown node type '%s'.%s", nodeId, typeName.c_str(), suggestion.c_str());
    skippedIds.insert(nodeId);
    return;
  }
  Node* earlier = nodesById.Find(nodeId);
  auto payload = payloads.find(index);
  currentPayload = payload == payloads.end() ? nullptr : &payload->second;
  Node* node = nodeClass->Create();
  node->SetOrigin(nodeClass, nodeId, file);
  LogSubjectScope nodeSubject(nullptr, node);
  nodeSubject.SetEntry(static_cast<int64_t>(index));
  if (earlier) {
    // The later entry wins, as it always has; a maker who copied an entry
    // and forgot its id must hear that the first one is gone.
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::DeserializeEntry"),
                  "Node %d: the id is used again; this entry replaces the %s before it, and what reads id %d reads "
                  "this one.",
                  nodeId, earlier->Describe().c_str(), nodeId);
  }
  ReportUnknownMembers(entry, *nodeClass, nodeId);
  createdNodes.push_back(node);
  entryMadeNode[index] = true;
  nodesById.Set(nodeId, node);
  skippedIds.erase(nodeId);
  if (const Value* name = JsonMember(entry, "name")) {
    if (name->IsString()) {
      node->SetName(std::string(name->GetString(), name->GetStringLength()));
    } else {
      ReportEntry(index, nodeId, true, "ignored member that is not a string", "name");
    }
  }
  if (const Value* position = JsonMember(entry, "position")) {
    Vec2 p;
    if (ReadVec2(*position, &p)) {
      node->SetPosition(p.x, p.y);
    } else {
      ReportEntry(index, nodeId, true, "ignored member that is not an {x, y} object", "position");
    }
  }
  // A payload's buffers are sized by the document; running out of memory
  // costs that node its payload, never the whole player.
  try {
    ApplyPayload(*nodeClass, entry, node, nodeId);
  } catch (const std::bad_alloc&) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::DeserializeEntry"),
                  "Node %d: payload skipped, there is not enough memory for it.", nodeId);
  }
  // Its slots stay as they are now until connections are made, and the node
  // is still in the cache: a pass over all nodes later would miss it.
  RecordTargets(entry, index, nodeId, node);
}

void JSONDeserializer::ReportUnsetSlots(const Value* slots, Node* node, size_t index) const {
  const NodeClass* nodeClass = node->GetNodeClass();
  if (!nodeClass || !nodeClass->HasSlotsToBeSet()) return;
  const NodeClassDoc& doc = nodeClass->GetDoc();
  auto isSet = [&](const std::string& name) { return slots && JsonMember(*slots, name.c_str()); };
  LogSubjectScope subject(nullptr, node);
  subject.SetEntry(static_cast<int64_t>(index));
  for (const Slot* slot : node->GetInputSlots()) {
    const std::string& name = *slot->GetName();
    bool mustBeSet = doc.everySlotMustBeSet;
    for (const NodeClassDoc::SlotLine& line : doc.slots) mustBeSet = mustBeSet || (line.mustBeSet && name == line.slot);
    // Connected from elsewhere (an earlier entry of the same id) is set
    // too, and may be a stub's result rather than a value.
    if (!mustBeSet || isSet(name) || !slot->IsDefault()) continue;
    // An unset texture or stub is a choice a stub can test (its
    // "_CONNECTED" define); an unset number is only ever its default.
    if (const auto* value = dynamic_cast<const FloatSlot*>(slot)) {
      Logger::Print(LogLevel::Warning, LOG_PREFIX(L"JSONDeserializer::ReportUnsetSlots"),
                    "Node %d: slot '%s' is not set; it is %g.", node->GetDocumentId(), name.c_str(), value->GetValue());
    } else if (dynamic_cast<const Vec2Slot*>(slot) || dynamic_cast<const Vec3Slot*>(slot) ||
               dynamic_cast<const Vec4Slot*>(slot)) {
      Logger::Print(LogLevel::Warning, LOG_PREFIX(L"JSONDeserializer::ReportUnsetSlots"),
                    "Node %d: slot '%s' is not set; it is 0.", node->GetDocumentId(), name.c_str());
    }
  }
}

void JSONDeserializer::ReportUnknownMembers(const Value& entry, const NodeClass& nodeClass, int32_t id) const {
  for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member) {
    const std::string key(member->name.GetString(), member->name.GetStringLength());
    if (nodeClass.ReadsMember(key)) continue;
    // Close to a member it reads, it is a misspelling whose data is lost.
    const std::string nearest = NearestName(key, nodeClass.MemberNames());
    if (nearest.empty()) {
      Logger::Print(LogLevel::Warning, LOG_PREFIX(L"JSONDeserializer::ReportUnknownMembers"),
                    "Node %d: ignored member '%s', which a %s does not read.", id, key.c_str(),
                    nodeClass.GetName().c_str());
    } else {
      Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::ReportUnknownMembers"),
                    "Node %d: ignored member '%s', which a %s does not read (did you mean '%s'?).", id, key.c_str(),
                    nodeClass.GetName().c_str(), nearest.c_str());
    }
  }
}

void JSONDeserializer::ApplyPayload(const NodeClass& nodeClass, const Value& entry, Node* node, int32_t id) {
  if (node->GetType() == NodeType::Document) document = static_cast<Document*>(node);
  const PayloadReader reader = nodeClass.GetPayloadReader();
  if (!reader) return;
  PayloadSource source(entry, id, currentPayload, textLength, &namedFiles);
  reader(source, node);
}

namespace {

// The members of an object in the parsed tree, asked for ahead.
void AskForMembers(const Value& object) {
  if (object.IsObject() && object.MemberCount() > 0) {
    AskMemoryFor(&*object.MemberBegin(), object.MemberCount() * sizeof(*object.MemberBegin()));
  }
}

}  // namespace

void JSONDeserializer::ConnectEntries(const Value& nodes, const std::vector<size_t>& order) {
  // In dependency order the entries come in no order of their memory, and
  // a large document's nodes and tree are far larger than the cache. What
  // each entry's connecting reads (its tree, its node's slots, its id's
  // place in the table) is asked for ahead in three steps, each following
  // what the one before brought, so the reads overlap instead of each
  // waiting for the one before.
  auto entry = [&](size_t i) -> const Value& { return nodes[static_cast<rapidjson::SizeType>(order[i])]; };
  auto node = [&](size_t i) { return entryTargets[order[i]].node; };  // null where no node was made
  VisitLookingAhead(
      order.size(),
      [&](size_t i) {
        if (!node(i)) return;
        nodesById.AskFor(entryTargets[order[i]].id);
        node(i)->AskForNode();
        AskForMembers(entry(i));
      },
      [&](size_t i) {
        if (!node(i)) return;
        node(i)->AskForSlotLists();
        if (const Value* slots = SlotsOf(entry(i))) AskForMembers(*slots);
      },
      [&](size_t i) {
        if (!node(i)) return;
        node(i)->AskForSlots();
        if (const Value* slots = SlotsOf(entry(i))) {
          for (auto member = slots->MemberBegin(); member != slots->MemberEnd(); ++member) AskForMembers(member->value);
        }
      },
      [&](size_t i) { ConnectSlots(entry(i), order[i]); });
}

void JSONDeserializer::ConnectSlots(const Value& entry, size_t index) {
  // A skipped entry stays skipped, even where an earlier entry holds its id;
  // a duplicate that made a node applies its slots to the id's latest node.
  if (!entryMadeNode[index]) return;
  int32_t nodeId = JsonMember(entry, "id")->GetInt();
  Node* node = nodesById.Find(nodeId);
  const Value* slots = JsonMember(entry, "slots");
  ReportUnsetSlots(slots && slots->IsObject() ? slots : nullptr, node, index);
  if (!slots) return;
  if (!slots->IsObject()) {
    LogSubjectScope subject(nullptr, node);
    subject.SetEntry(static_cast<int64_t>(index), "slots");
    ReportEntry(index, nodeId, true, "ignored member that is not an object", "slots");
    return;
  }
  LogSubjectScope subject(nullptr, node);
  subject.SetEntry(static_cast<int64_t>(index), "slots");
  for (auto member = slots->MemberBegin(); member != slots->MemberEnd(); ++member) {
    std::string key(member->name.GetString(), member->name.GetStringLength());
    subject.SetSlot({member->name.GetString(), member->name.GetStringLength()});
    Slot* slot = InputSlotNamed(node, key);
    if (!slot) {
      const std::string suggestion = DidYouMean(key, InputSlotNames(node));
      Logger::Print(LogLevel::Error, L"[JSONDeserializer::ConnectSlots():119]: ", "No such slot: %s%s", key.c_str(),
                    suggestion.c_str());
      continue;
    }
    SetSlot(member->value, slot, key, nodeId);
  }
}

std::vector<size_t> JSONDeserializer::ConnectionOrder(const CycleProof& proof) const {
  std::vector<size_t> order(entryTargets.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (!proof.Holds()) return order;
  // Each change floods every node below it; made before anything reads the
  // node, it floods nothing. So every entry connects after the entries of
  // the nodes it reads: in document order a chain listed from its end would
  // hear every link it gains down its whole length.
  const std::vector<Node*>& dependencyOrder = proof.DependencyOrder();
  std::vector<std::pair<const Node*, size_t>> rank(dependencyOrder.size());
  for (size_t i = 0; i < rank.size(); ++i) rank[i] = {dependencyOrder[i], i + 1};
  std::sort(rank.begin(), rank.end());
  std::vector<size_t> rankOfEntry(order.size(), 0);  // 0: reads nothing, is read by nothing
  for (size_t i = 0; i < order.size(); ++i) {
    const Node* node = entryTargets[i].node;
    auto found = std::lower_bound(rank.begin(), rank.end(), std::pair<const Node*, size_t>(node, 0));
    if (node && found != rank.end() && found->first == node) rankOfEntry[i] = found->second;
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rankOfEntry[a] < rankOfEntry[b]; });
  return order;
}

void JSONDeserializer::RecordTargets(const Value& entry, size_t index, int32_t id, Node* node) {
  EntryTargets& record = entryTargets[index];
  record = {node, id, slotTargets.size(), 0};
  ForEachTarget(entry, node, [&](Slot* slot, int32_t targetId) { slotTargets.emplace_back(slot, targetId); });
  record.count = slotTargets.size() - record.first;
}

void JSONDeserializer::CollectConnections(const Value& nodes, std::vector<std::pair<Slot*, Node*>>& connections) const {
  // A large document's table of ids is larger than the cache: each entry's
  // own id and its first targets are asked for ahead of it, and a long list
  // of targets asks ahead within itself.
  VisitLookingAhead(
      entryTargets.size(), [](size_t) {},
      [&](size_t i) {
        if (!entryMadeNode[i]) return;
        const EntryTargets& record = entryTargets[i];
        nodesById.AskFor(record.id);
        for (size_t t = 0; t < record.count && t < kLookAhead; ++t) {
          nodesById.AskFor(slotTargets[record.first + t].second);
        }
      },
      [&](size_t i) { CollectEntryConnections(nodes[static_cast<rapidjson::SizeType>(i)], i, connections); });
}

void JSONDeserializer::CollectEntryConnections(const Value& entry, size_t index,
                                               std::vector<std::pair<Slot*, Node*>>& connections) const {
  if (!entryMadeNode[index]) return;
  const EntryTargets& record = entryTargets[index];
  Node* node = nodesById.Find(record.id);
  auto add = [&](Slot* slot, int32_t targetId) {
    if (Node* target = nodesById.Find(targetId)) connections.emplace_back(slot, target);
  };
  if (record.node != node) {
    // A later entry of the same id made the node this entry's slots go to.
    ForEachTarget(entry, node, add);
    return;
  }
  const std::pair<Slot*, int32_t>* targets = slotTargets.data() + record.first;
  VisitLookingAhead(
      record.count, [](size_t) {}, [&](size_t t) { nodesById.AskFor(targets[t].second); },
      [&](size_t t) { add(targets[t].first, targets[t].second); });
}

namespace {

// Reads "default" into a value slot's default node; false when it is missing
// or malformed.
template <int32_t N>
bool SetDefault(const Value& object, ValueSlot<N>* slot) {
  const Value* member = JsonMember(object, "default");
  if (!member) return false;
  ValueType<N> value{};
  bool ok;
  if constexpr (N == NodeType::Float) {
    ok = member->IsNumber();
    if (ok) value = static_cast<float>(member->GetDouble());
  } else if constexpr (N == NodeType::Vec2) {
    ok = ReadVec2(*member, &value);
  } else if constexpr (N == NodeType::Vec3) {
    ok = ReadVec3(*member, &value);
  } else if constexpr (N == NodeType::Vec4) {
    ok = ReadVec4(*member, &value);
  } else {
    ok = member->IsString();
    if (ok) value.assign(member->GetString(), member->GetStringLength());
  }
  if (ok) slot->DefaultNode().SetValue(value);
  return ok;
}

}  // namespace

void JSONDeserializer::SetSlot(const Value& value, Slot* slot, const std::string& key, int32_t id) {
  auto defaultOf = [&](auto* valueSlot) {
    if (!value.IsObject() || !SetDefault(value, valueSlot)) {
      ReportEntry(0, id, true, "ignored slot without a valid \"default\"", key.c_str());
      return false;
    }
    return true;
  };
  if (auto* stringSlot = dynamic_cast<StringSlot*>(slot)) {
    defaultOf(stringSlot);
    return;
  }
  bool isValueSlot = true;
  bool ok = false;
  if (auto* s = dynamic_cast<FloatSlot*>(slot)) {
    ok = defaultOf(s);
  } else if (auto* s2 = dynamic_cast<Vec2Slot*>(slot)) {
    ok = defaultOf(s2);
  } else if (auto* s3 = dynamic_cast<Vec3Slot*>(slot)) {
    ok = defaultOf(s3);
  } else if (auto* s4 = dynamic_cast<Vec4Slot*>(slot)) {
    ok = defaultOf(s4);
  } else {
    isValueSlot = false;
  }
  if (isValueSlot) {
    if (!ok) return;
    const Value* target = JsonMember(value, "id");
    if (!target) return;
    int32_t targetId;
    if (!target->IsNumber() || !TruncateToId(target->GetDouble(), &targetId)) {
      ReportEntry(0, id, true, "ignored connection whose \"id\" is not a 32-bit number in slot", key.c_str());
      return;
    }
    ConnectById(slot, targetId, key, id);
    return;
  }
  if (value.IsInt()) {
    ConnectById(slot, value.GetInt(), key, id);
  } else if (value.IsArray()) {
    // A graph or a movie lists thousands of nodes, in no order of their
    // memory: each one's place in the table, then the node, is asked for
    // ahead.
    const Value* elements = value.Begin();
    VisitLookingAhead(
        value.Size(),
        [&](size_t i) {
          if (elements[i].IsInt()) nodesById.AskFor(elements[i].GetInt());
        },
        [&](size_t i) {
          Node* target = elements[i].IsInt() ? nodesById.Find(elements[i].GetInt()) : nullptr;
          if (target) target->AskForNode();
        },
        [&](size_t i) {
          if (elements[i].IsInt()) {
            ConnectById(slot, elements[i].GetInt(), key, id);
          } else {
            ReportEntry(0, id, true, "ignored connection that is not an integer id in slot", key.c_str());
          }
        });
  } else {
    ReportEntry(0, id, true, "ignored slot that is neither an id nor an array of ids", key.c_str());
  }
}

void JSONDeserializer::ConnectById(Slot* slot, int32_t targetId, const std::string& key, int32_t id) {
  if (Node* target = nodesById.Find(targetId)) {
    if (!slot->Accepts(target->GetType())) {
      Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::ConnectById"),
                    "Node %d: slot '%s' takes a %s, but %s is a %s; not connected.", id, key.c_str(),
                    NodeTypeName(slot->GetAcceptedType()), target->Describe().c_str(), NodeTypeName(target->GetType()));
      return;
    }
    slot->Connect(target);
    return;
  }
  if (skippedIds.count(targetId)) return;
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::ConnectById"),
                "Node %d: slot '%s' refers to id %d, which no entry defines.", id, key.c_str(), targetId);
}

Document* LoadDocumentFromText(const std::string& text, bool* nodesRead, PayloadReading reading,
                               ConnectingOrder connecting, const std::string* file) {
  JSONDeserializer deserializer(text, reading, connecting, file);
  if (nodesRead) *nodesRead = deserializer.NodesRead();
  return deserializer.GetDocument();
}

}  // namespace document
