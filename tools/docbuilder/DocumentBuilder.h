#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tools/docbuilder/Geometry.h"

// Writes production documents: nodes, their payloads, slot defaults and
// connections by slot name, as the player's loader reads them.
namespace docbuilder {

using Id = int32_t;

struct SplineKey {
  float time;
  float value;
  bool linear = false;
  bool autotangent = true;
  bool breakpoint = false;
};

class Document {
 public:
  Id Add(const std::string& type, const std::string& name = "");

  // Payloads.
  void FloatValue(Id node, float value);
  void Vec3Value(Id node, V3 value);
  void Vec4Value(Id node, V4 value);
  void Source(Id stub, const std::string& text);
  void Texture(Id node, const TextureData& texture);
  void Mesh(Id node, const MeshData& mesh);
  void Keys(Id spline, const std::string& component, const std::vector<SplineKey>& keys);

  // Slot defaults of value slots.
  void Set(Id node, const std::string& slot, float value);
  void Set(Id node, const std::string& slot, V3 value);
  void Set(Id node, const std::string& slot, V4 value);
  // A value slot fed by another node. The document still needs the slot's
  // default: the one set before, else the float 0 or the given vector.
  void Drive(Id node, const std::string& slot, Id source);
  void Drive(Id node, const std::string& slot, Id source, V3 fallback);
  void Drive(Id node, const std::string& slot, Id source, V4 fallback);
  // Node slots: one connection, or one more of a multi slot.
  void Connect(Id node, const std::string& slot, Id target);
  void Append(Id node, const std::string& slot, Id target);

  std::string Json() const;
  size_t NodeCount() const { return nodes_.size(); }

 private:
  using Default = std::variant<std::monostate, float, V3, V4>;
  struct SlotValue {
    Default value;
    std::optional<Id> source;
    std::vector<Id> targets;
    bool isList = false;
  };
  struct NodeEntry {
    std::string type;
    std::string name;
    Id id;
    std::vector<std::pair<std::string, std::string>> payload;  // key, JSON text
    std::vector<std::pair<std::string, SlotValue>> slots;
  };

  SlotValue& SlotOf(Id node, const std::string& slot);
  NodeEntry& Entry(Id node) { return nodes_.at(static_cast<size_t>(node - kFirstId)); }

  static constexpr Id kFirstId = 1;
  std::vector<NodeEntry> nodes_;
};

std::string Base64Encode(const std::vector<uint8_t>& bytes);

}  // namespace docbuilder
