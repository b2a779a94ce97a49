/*
 * Names node types and keeps the by-name registry through which a node class is found.
 * Constructing a record stores its documentation, works out whether a document must set any of its
 * slots, and enters the record in the registry. Lookups then go from a name to the record, whose
 * payload keys, joined with the members common to all entries, decide what an entry may hold.
 */
#include "core/NodeClass.h"

#include <algorithm>
#include <utility>

#include "core/ValueNode.h"

namespace core {

// Numbers without a case, such as 13, give "unknown". The result is a string literal, so the
// caller never frees it.
const char* NodeTypeName(int32_t type) {
  switch (type) {
    case NodeType::Float: return "float";
    case NodeType::Vec2: return "vec2";
    case NodeType::Vec3: return "vec3";
    case NodeType::Vec4: return "vec4";
    case NodeType::UInt: return "uint";
    case NodeType::Mat4: return "mat4";
    case NodeType::String: return "string";
    case NodeType::Texture: return "texture";
    case NodeType::Stub: return "Stub";
    case NodeType::Pass: return "Pass";
    case NodeType::Material: return "Material";
    case NodeType::Mesh: return "Mesh";
    case NodeType::Drawable: return "Drawable";
    case NodeType::Camera: return "Camera";
    case NodeType::Scene: return "Scene";
    case NodeType::Graph: return "Graph";
    case NodeType::Document: return "Document";
    case NodeType::Movie: return "Movie";
    case NodeType::Clip: return "Clip";
    case NodeType::Properties: return "Properties";
    case NodeType::Void: return "void";
    case NodeType::Any: return "any node";
    default: return "unknown";
  }
}

// The check for slots to be set reads doc_, not the parameter, which has been moved from by then.
// Registering comes last because the registry reads the name from the finished field.
NodeClass::NodeClass(const char* name, NodeClassDoc doc, PayloadReader reader)
    : name_(name),
      doc_(std::move(doc)),
      reader_(reader),
      hasSlotsToBeSet_(doc_.everySlotMustBeSet ||
                       std::any_of(doc_.slots.begin(), doc_.slots.end(),
                                   [](const NodeClassDoc::SlotLine& line) { return line.mustBeSet; })) {
  NodeClassRegistry::Get().Register(this);
}

bool NodeClass::ReadsMember(const std::string& key) const {
  for (const char* common : kEntryMembers) {
    if (key == common) return true;
  }
  for (const NodeClassDoc::PayloadKey& payload : doc_.payload) {
    if (key == payload.key) return true;
  }
  return false;
}

// Common members come first, then payload keys in the order the documentation lists them.
std::vector<std::string> NodeClass::MemberNames() const {
  std::vector<std::string> names(std::begin(kEntryMembers), std::end(kEntryMembers));
  for (const NodeClassDoc::PayloadKey& payload : doc_.payload) names.push_back(payload.key);
  return names;
}

// Made on first use, so a static record in any source file can register whatever the order of
// initialisation. It is never destroyed, so it stays usable while other statics go.
NodeClassRegistry& NodeClassRegistry::Get() {
  static NodeClassRegistry* const registry = new NodeClassRegistry();
  return *registry;
}

// A second class of the same name replaces the first.
void NodeClassRegistry::Register(const NodeClass* nodeClass) { classes_[nodeClass->GetName()] = nodeClass; }

const NodeClass* NodeClassRegistry::Find(const std::string& name) const {
  auto found = classes_.find(name);
  return found == classes_.end() ? nullptr : found->second;
}

// Sorted because the hash map's own order is unspecified.
std::vector<std::string> NodeClassRegistry::GetNames() const {
  std::vector<std::string> names;
  for (const auto& entry : classes_) names.push_back(entry.first);
  std::sort(names.begin(), names.end());
  return names;
}

// The value classes with a payload register beside their reader, in document/.
static NodeClassOf<StringNode> NodeClass_StringNode("String", {"An empty text; it has no payload.", {}, {}});

}  // namespace core
