/*
 * Maps type names to node class records: constructing a record registers it, and the static ones
 * at the end add the plain value types.
 */
#include "core/NodeClass.h"

#include <algorithm>

#include "core/ValueNode.h"

NodeClass::NodeClass(const char* name) : name_(name) { NodeClassRegistry::Get().Register(this); }

NodeClassRegistry& NodeClassRegistry::Get() {
  // Built on first use, so static records can register whatever order their source files are
  // initialised in.
  static NodeClassRegistry* const registry = new NodeClassRegistry();
  return *registry;
}

// A second record with the same name replaces the first.
void NodeClassRegistry::Register(const NodeClass* nodeClass) { classes_[nodeClass->GetName()] = nodeClass; }

const NodeClass* NodeClassRegistry::Find(const std::string& name) const {
  auto found = classes_.find(name);
  return found == classes_.end() ? nullptr : found->second;
}

std::vector<std::string> NodeClassRegistry::GetNames() const {
  std::vector<std::string> names;
  for (const auto& entry : classes_) names.push_back(entry.first);
  std::sort(names.begin(), names.end());
  return names;
}

// The plain value node classes; there is deliberately none for Vec2.
static NodeClassOf<FloatNode> NodeClass_FloatNode("Float");
static NodeClassOf<Vec3Node> NodeClass_Vec3Node("Vec3");
static NodeClassOf<Vec4Node> NodeClass_Vec4Node("Vec4");
static NodeClassOf<StringNode> NodeClass_StringNode("String");
