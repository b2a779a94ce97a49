/*
 * Collects nodes in memory and writes them out as one JSON document. Add hands out an id, which
 * the other methods take to find the node again. Payloads are turned into JSON text at once and
 * stored under their key, while slots stay structured, since later calls may still change their
 * default, source or targets. Json then walks nodes, payloads and slots in the order they were
 * added, so the same calls give the same text.
 */
#include "tools/docbuilder/DocumentBuilder.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <stdexcept>

#include "document/Base64.h"

namespace docbuilder {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void WriteVector(Writer& w, std::initializer_list<std::pair<const char*, float>> components) {
  w.StartObject();
  for (const auto& [key, value] : components) {
    w.Key(key);
    w.Double(value);
  }
  w.EndObject();
}

// Writes a float as a bare number and a vector as an object with one key per component.
void WriteDefault(Writer& w, const std::variant<std::monostate, float, V3, V4>& value) {
  if (const float* f = std::get_if<float>(&value)) {
    w.Double(*f);
  } else if (const V3* v = std::get_if<V3>(&value)) {
    WriteVector(w, {{"x", v->x}, {"y", v->y}, {"z", v->z}});
  } else if (const V4* v4 = std::get_if<V4>(&value)) {
    WriteVector(w, {{"x", v4->x}, {"y", v4->y}, {"z", v4->z}, {"w", v4->w}});
  } else {
    // No default was set, as after a Drive without a fallback on a fresh slot: the slot still gets
    // a number.
    w.Double(0);
  }
}

// Runs fill on a writer of its own, so the result is one complete JSON value that Json can later
// paste in unchanged. Fill must write exactly one value.
template <typename Fill>
std::string ToJson(Fill fill) {
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  fill(w);
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

Id Document::Add(const std::string& type, const std::string& name) {
  // Ids follow the position in nodes_: the first node gets 1, the third gets 3, and Entry
  // subtracts kFirstId to get back to the index. Nodes must therefore never be removed or
  // reordered. The push_back below may move the entries, so no reference from Entry may be kept
  // across an Add.
  Id id = kFirstId + static_cast<Id>(nodes_.size());
  nodes_.push_back(NodeEntry{type, name, id, {}, {}});
  return id;
}

void Document::FloatValue(Id node, float value) {
  // Payloads are appended, not replaced: a second call for the same node would write the key
  // twice.
  Entry(node).payload.emplace_back("value", ToJson([&](Writer& w) { w.Double(value); }));
}

void Document::Vec3Value(Id node, V3 v) {
  Entry(node).payload.emplace_back("value", ToJson([&](Writer& w) {
                                     WriteVector(w, {{"x", v.x}, {"y", v.y}, {"z", v.z}});
                                   }));
}

void Document::Vec4Value(Id node, V4 v) {
  Entry(node).payload.emplace_back("value", ToJson([&](Writer& w) {
                                     WriteVector(w, {{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}});
                                   }));
}

void Document::Source(Id stub, const std::string& text) {
  // The length is passed along, so a null character inside the text does not cut it short.
  Entry(stub).payload.emplace_back("source", ToJson([&](Writer& w) { w.String(text.c_str(), text.size()); }));
}

void Document::Texture(Id node, const TextureData& texture) {
  NodeEntry& entry = Entry(node);
  // Decimal digits are valid JSON as they stand, so whole numbers need no writer.
  entry.payload.emplace_back("width", std::to_string(texture.width));
  entry.payload.emplace_back("height", std::to_string(texture.height));
  entry.payload.emplace_back("type", ToJson([&](Writer& w) { w.String(texture.format.c_str()); }));
  std::string base64 = Base64Encode(texture.bytes);
  entry.payload.emplace_back("base64", ToJson([&](Writer& w) { w.String(base64.c_str(), base64.size()); }));
}

void Document::Mesh(Id node, const MeshData& mesh) {
  NodeEntry& entry = Entry(node);
  entry.payload.emplace_back("format", std::to_string(MeshData::kMask));
  // Counts vertices, not floats: 44 floats at 11 each give 4.
  entry.payload.emplace_back("vertexcount", std::to_string(mesh.VertexCount()));
  entry.payload.emplace_back("vertices", ToJson([&](Writer& w) {
                               w.StartArray();
                               for (float f : mesh.vertices) w.Double(f);
                               w.EndArray();
                             }));
  entry.payload.emplace_back("indexcount", std::to_string(mesh.indices.size()));
  entry.payload.emplace_back("indices", ToJson([&](Writer& w) {
                               w.StartArray();
                               for (uint32_t i : mesh.indices) w.Uint(i);
                               w.EndArray();
                             }));
}

void Document::Keys(Id spline, const std::string& component, const std::vector<SplineKey>& keys) {
  // The component is the payload key, so one spline node can hold several curves, one call for
  // each. The keys are written in the order given, without sorting by time.
  Entry(spline).payload.emplace_back(component, ToJson([&](Writer& w) {
                                       w.StartArray();
                                       for (const SplineKey& k : keys) {
                                         w.StartObject();
                                         w.Key("time");
                                         w.Double(k.time);
                                         w.Key("value");
                                         w.Double(k.value);
                                         w.Key("autotangent");
                                         w.Bool(k.autotangent);
                                         w.Key("breakpoint");
                                         w.Bool(k.breakpoint);
                                         w.Key("linear");
                                         w.Bool(k.linear);
                                         w.EndObject();
                                       }
                                       w.EndArray();
                                     }));
}

// Finds the slot by name or appends an empty one, so callers need not declare slots first. A
// linear search over a vector keeps the slots in the order of first use. The reference holds only
// until another slot is added to the same node. An id that Add never gave out makes Entry throw
// std::out_of_range.
Document::SlotValue& Document::SlotOf(Id node, const std::string& slot) {
  for (auto& entry : Entry(node).slots) {
    if (entry.first == slot) return entry.second;
  }
  Entry(node).slots.emplace_back(slot, SlotValue{});
  return Entry(node).slots.back().second;
}

// Set replaces only the default and Drive only the source, so the two may be called in either
// order on one slot.
void Document::Set(Id node, const std::string& slot, float value) { SlotOf(node, slot).value = value; }
void Document::Set(Id node, const std::string& slot, V3 value) { SlotOf(node, slot).value = value; }
void Document::Set(Id node, const std::string& slot, V4 value) { SlotOf(node, slot).value = value; }
void Document::Drive(Id node, const std::string& slot, Id source) { SlotOf(node, slot).source = source; }

void Document::Drive(Id node, const std::string& slot, Id source, V3 fallback) {
  SlotValue& value = SlotOf(node, slot);
  // The fallback never overwrites a default: after Set with {1, 1, 1}, a Drive with fallback {0,
  // 0, 0} leaves {1, 1, 1}.
  if (std::holds_alternative<std::monostate>(value.value)) value.value = fallback;
  value.source = source;
}

void Document::Drive(Id node, const std::string& slot, Id source, V4 fallback) {
  SlotValue& value = SlotOf(node, slot);
  if (std::holds_alternative<std::monostate>(value.value)) value.value = fallback;
  value.source = source;
}

void Document::Connect(Id node, const std::string& slot, Id target) {
  SlotValue& value = SlotOf(node, slot);
  // Replaces whatever was connected before, including a list built by Append.
  value.targets = {target};
  value.isList = false;
}

void Document::Append(Id node, const std::string& slot, Id target) {
  SlotValue& value = SlotOf(node, slot);
  // Keeps earlier targets: Connect to 5 and then Append of 6 gives the list [5, 6].
  value.targets.push_back(target);
  value.isList = true;
}

std::string Document::Json() const {
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  w.StartObject();
  w.Key("nodes");
  w.StartArray();
  for (const NodeEntry& node : nodes_) {
    w.StartObject();
    w.Key("node");
    w.String(node.type.c_str());
    w.Key("id");
    w.Int(node.id);
    if (!node.name.empty()) {
      w.Key("name");
      w.String(node.name.c_str());
    }
    for (const auto& [key, json] : node.payload) {
      w.Key(key.c_str());
      // The text is already JSON, and String would quote and escape it. The type argument does not
      // alter what is written, so numbers, strings and arrays pass through here too.
      w.RawValue(json.c_str(), json.size(), rapidjson::kObjectType);
    }
    if (!node.slots.empty()) {
      w.Key("slots");
      w.StartObject();
      for (const auto& [name, slot] : node.slots) {
        w.Key(name.c_str());
        // Targets make it a node slot, and its default and source are then not written. A single
        // connection is a bare id, such as 5; a list is an array even with one entry, such as [5].
        if (!slot.targets.empty() || slot.isList) {
          if (slot.isList) w.StartArray();
          for (Id target : slot.targets) w.Int(target);
          if (slot.isList) w.EndArray();
        } else {
          w.StartObject();
          w.Key("default");
          WriteDefault(w, slot.value);
          // The driving node's id stands beside the default, not in place of it.
          if (slot.source) {
            w.Key("id");
            w.Int(*slot.source);
          }
          w.EndObject();
        }
      }
      w.EndObject();
    }
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
  return document::Base64Encode(bytes.data(), bytes.size());
}

}  // namespace docbuilder
