/*
 * Turns the registered node classes into a Markdown reference, a JSON Schema for documents, and a
 * list of what still lacks a description. All three results walk the registry's names and learn a
 * class's slots through SlotsOf, which creates a node, updates it and copies out the facts of its
 * input slots. The Markdown is built by three section writers sharing one stream; the schema is
 * pasted together as text from fragments that small helpers return per type. The results are
 * returned as strings, so saving or printing them is up to the caller.
 */
#include "tools/reference/Reference.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "core/NodeClass.h"
#include "core/Slot.h"
#include "core/ValueSlot.h"
#include "render/GlobalUniforms.h"
#include "shaders/StubAnalyzer.h"

using namespace core;
using namespace render;
using namespace shaders;

namespace {

// How a slot is set in a document. SlotsOf picks the kind; KindName and SlotSchema each have a
// case per kind, so a new one must be added to both.
enum class SlotKind { Value, Node, Multi };

// Holds copies of the strings rather than pointers into the slot, because the node that owned the
// slot is destroyed when SlotsOf returns.
struct SlotFacts {
  std::string name;
  SlotKind kind;
  int32_t type;
  std::string defaultValue;  // as JSON, for value slots
  // Empty when the class's doc has no line for the slot, which is what UndescribedSlots looks for.
  std::string text;
};

// Seven significant digits hide the noise of float rounding and drop trailing zeros: 0.1f gives
// "0.1", not "0.100000001", and 1.0f gives "1". NaN is spelled out by hand because the text printf
// gives for it differs between platforms.
std::string Number(float value) {
  if (std::isnan(value)) return "NaN";
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", value);
  return text;
}

// Finds the slot's concrete type by trying one cast after another and reads the value of its
// default node. The result is empty for a slot of none of the five value types. Const is cast
// away, but nothing is changed here.
std::string DefaultOf(const Slot* slot) {
  auto* mutableSlot = const_cast<Slot*>(slot);
  if (auto* s = dynamic_cast<FloatSlot*>(mutableSlot)) return Number(*s->DefaultNode().GetValue());
  if (auto* s = dynamic_cast<Vec2Slot*>(mutableSlot)) {
    const Vec2& v = *s->DefaultNode().GetValue();
    return "{\"x\": " + Number(v.x) + ", \"y\": " + Number(v.y) + "}";
  }
  if (auto* s = dynamic_cast<Vec3Slot*>(mutableSlot)) {
    const Vec3& v = *s->DefaultNode().GetValue();
    return "{\"x\": " + Number(v.x) + ", \"y\": " + Number(v.y) + ", \"z\": " + Number(v.z) + "}";
  }
  if (auto* s = dynamic_cast<Vec4Slot*>(mutableSlot)) {
    const Vec4& v = *s->DefaultNode().GetValue();
    return "{\"x\": " + Number(v.x) + ", \"y\": " + Number(v.y) + ", \"z\": " + Number(v.z) +
           ", \"w\": " + Number(v.w) + "}";
  }
  // The quotes are part of the result, so an empty default string still gives two characters and
  // WriteNodeTypes shows it instead of leaving the cell blank.
  if (auto* s = dynamic_cast<StringSlot*>(mutableSlot)) return "\"" + *s->DefaultNode().GetValue() + "\"";
  return "";
}

// Must name the same types as DefaultOf: one listed only here would count as a value slot but show
// no default.
bool IsValueSlot(const Slot* slot) {
  auto* s = const_cast<Slot*>(slot);
  return dynamic_cast<FloatSlot*>(s) || dynamic_cast<Vec2Slot*>(s) || dynamic_cast<Vec3Slot*>(s) ||
         dynamic_cast<Vec4Slot*>(s) || dynamic_cast<StringSlot*>(s);
}

// Compares names exactly and returns the first match, or nullptr when the doc has no line for the
// slot. The pointer refers to the doc's own text.
const char* TextOf(const NodeClassDoc& doc, const std::string& slot) {
  for (const NodeClassDoc::SlotLine& line : doc.slots) {
    if (slot == line.slot) return line.text;
  }
  return nullptr;
}

// The slots of a new node of the class, in the order the loader looks for
// them.
std::vector<SlotFacts> SlotsOf(const NodeClass& nodeClass) {
  std::unique_ptr<Node> node(nodeClass.Create());
  node->Update();  // a stub's parameters and a solid material's appear as they update
  std::vector<SlotFacts> slots;
  for (const Slot* slot : node->GetInputSlots()) {
    SlotFacts facts{*slot->GetName(), SlotKind::Node, slot->GetAcceptedType(), {}, {}};
    // Tested before IsMulti, so a slot of a value type is always of kind Value. A slot that passes
    // neither test keeps the kind Node set above.
    if (IsValueSlot(slot)) {
      facts.kind = SlotKind::Value;
      facts.defaultValue = DefaultOf(slot);
    } else if (slot->IsMulti()) {
      facts.kind = SlotKind::Multi;
    }
    const char* text = TextOf(nodeClass.GetDoc(), facts.name);
    // A std::string must not be made from a null pointer, so a missing description becomes an
    // empty text.
    facts.text = text ? text : "";
    slots.push_back(std::move(facts));
  }
  return slots;
}

// These words are the ones the format section explains in bold ("value", "node", "nodes"); change
// them together.
const char* KindName(SlotKind kind) {
  switch (kind) {
    case SlotKind::Value: return "value";
    case SlotKind::Node: return "node";
    case SlotKind::Multi: return "nodes";
  }
  return "";
}

// An unescaped bar would end the table cell early: "a|b" becomes "a\|b".
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
  return out;
}

// Entirely fixed text, so unlike the node tables it doesn't follow the code by itself and has to
// be edited by hand when the format changes.
void WriteDocumentFormat(std::ostringstream& out) {
  out << "## The document\n\n"
         "A document is a JSON object whose `\"nodes\"` array lists every node. Other members of the object are "
         "ignored, so `\"$schema\": \"document.schema.json\"` may name the schema for an editor.\n\n"
         "Each entry of `\"nodes\"` is an object:\n\n"
         "| member | value | |\n|---|---|---|\n"
         "| `\"node\"` | string | the node's type, one of those below (required) |\n"
         "| `\"id\"` | integer | the node's id, unique in the document; slots name nodes by it (required) |\n"
         "| `\"name\"` | string | a name for messages and editors |\n"
         "| `\"position\"` | `{\"x\", \"y\"}` | where an editor shows the node |\n"
         "| `\"slots\"` | object | the slots set, by name (below) |\n\n"
         "and, for some types, the payload keys listed with them. Entries may refer to ids defined later.\n\n"
         "A slot is set by its name, exactly as written here:\n\n"
         "- a **value** slot takes `{\"default\": V}`, V being a number, `{\"x\", \"y\"}`, `{\"x\", \"y\", \"z\"}`, "
         "`{\"x\", \"y\", \"z\", \"w\"}` or a string as its type says, and may add `\"id\": N` to be driven by node "
         "N (a Float, a Float Spline, a Floats To Vec3, ...) of the same type; the default is used while nothing "
         "is connected;\n"
         "- a **node** slot takes the id of one node of its type;\n"
         "- a **nodes** slot takes an array of ids, kept in order.\n\n"
         "Time is in beats throughout: the movie's time counts from the start of the music at the document's "
         "\"BPM\", a scene's time from the start of the clip that shows it. Angles are in radians. A switch is a "
         "float that counts as on at 0.5 or more.\n\n";
}

// Writes one section per class in the order GetNames gives. The slot and payload tables are each
// left out when they would have no rows.
void WriteNodeTypes(std::ostringstream& out) {
  out << "## Node types\n\n";
  for (const std::string& name : NodeClassRegistry::Get().GetNames()) {
    // Find's result is used without a null check, relying on the name having just come from the
    // same registry.
    const NodeClass& nodeClass = *NodeClassRegistry::Get().Find(name);
    const NodeClassDoc& doc = nodeClass.GetDoc();
    out << "### " << name << "\n\n" << doc.summary << "\n\n";
    const std::vector<SlotFacts> slots = SlotsOf(nodeClass);
    if (!slots.empty()) {
      out << "| slot | kind | takes | default | |\n|---|---|---|---|---|\n";
      for (const SlotFacts& slot : slots) {
        out << "| \"" << slot.name << "\" | " << KindName(slot.kind) << " | " << NodeTypeName(slot.type) << " | "
            << (slot.defaultValue.empty() ? "" : "`" + slot.defaultValue + "`") << " | " << Escaped(slot.text)
            << " |\n";
      }
      out << "\n";
    }
    if (!doc.payload.empty()) {
      out << "| payload key | | |\n|---|---|---|\n";
      std::string instead;
      // A pass of its own, because a required key may come before the alternative that its row has
      // to name. If several keys are marked as alternatives, the last one is named.
      for (const NodeClassDoc::PayloadKey& key : doc.payload) {
        if (key.instead) instead = key.key;
      }
      for (const NodeClassDoc::PayloadKey& key : doc.payload) {
        // With a required key "a" and an alternative "b", the row of "a" reads "required without
        // "b"" and that of "b" "instead of those required". Without "b", the row of "a" says just
        // "required". A key marked both ways counts as required.
        const std::string need = key.required
                                     ? (instead.empty() ? "required" : "required without `\"" + instead + "\"`")
                                 : key.instead ? "instead of those required"
                                               : "optional";
        out << "| `\"" << key.key << "\"` | " << need << " | " << Escaped(key.layout) << " |\n";
      }
      out << "\n";
    }
  }
}

// The prose is fixed, but the two tables come from the stub analyser and the global uniform table,
// so new metadata lines and uniforms appear on their own.
void WriteStubLanguage(std::ostringstream& out) {
  out << "## Shader stubs\n\n"
         "A stub is a piece of GLSL 4.30 with metadata lines, each starting with a colon:\n\n"
         "| line | |\n|---|---|\n";
  for (const StubAnalyzer::LineDoc& line : StubAnalyzer::MetadataLines()) {
    out << "| `" << line.syntax << "` | " << Escaped(line.meaning) << " |\n";
  }
  out << "\nThe rest is the body. Its entry function is written `SHADER { ... }`: the engine puts the function's "
         "signature in its place. A stub may test `VERTEX_SHADER` or `FRAGMENT_SHADER`, and `<param>_CONNECTED` for "
         "a texture parameter that has a texture. Every vertex stage reads `aPosition` and may read `aTexCoord`, "
         "`aNormal` and `aTangent`, as the mesh's format has them.\n\n"
         "Matrices are handed over as the engine stores them, so a stub applies one as `v * M`: a position's "
         "clip-space place is `vec4(aPosition, 1.0) * gTransformation`. Seen from outside, a mesh's triangles turn "
         "clockwise.\n\n"
         "Stubs of the engine live under `engine/main/` as `.shader` files, named by their path without the "
         "extension; a document's own stubs are \"Stub\" nodes.\n\n"
         "### Global uniforms\n\n"
         "| name | type | |\n|---|---|---|\n";
  // The table has no stored length: a row with id -1 marks its end and is not printed.
  for (const GlobalUniformEntry* row = GlobalUniformTable::Rows(); row->id != -1; ++row) {
    // A texture is shown by the GLSL type a stub sees; the other types go by their node type name.
    const char* type = row->type == NodeType::Texture ? "sampler2D" : NodeTypeName(row->type);
    out << "| `" << row->name << "` | " << type << " | " << Escaped(GlobalUniformTable::Meaning(row->id)) << " |\n";
  }
  out << "\n";
}

// Schemas of a value slot's default by the type it takes.
std::string ValueSchema(int32_t type) {
  // Takes each letter of the string as a member name. "xy" gives an object with number members "x"
  // and "y", both of them required, so a vector can't be given in part.
  auto vector = [](const char* names) {
    std::string properties, required;
    for (const char* n = names; *n; ++n) {
      const std::string name(1, *n);
      properties += std::string(properties.empty() ? "" : ", ") + "\"" + name + "\": {\"type\": \"number\"}";
      required += std::string(required.empty() ? "" : ", ") + "\"" + name + "\"";
    }
    return "{\"type\": \"object\", \"properties\": {" + properties + "}, \"required\": [" + required + "]}";
  };
  switch (type) {
    case NodeType::Float: return "{\"type\": \"number\"}";
    case NodeType::Vec2: return vector("xy");
    case NodeType::Vec3: return vector("xyz");
    case NodeType::Vec4: return vector("xyzw");
    case NodeType::String: return "{\"type\": \"string\"}";
    // An empty schema accepts any value, so an unexpected type loosens the check rather than
    // rejecting documents.
    default: return "{}";
  }
}

// Numbers and vectors reuse ValueSchema, so they have the same shape in a payload as in a slot's
// default.
std::string PayloadSchema(NodeClassDoc::Json json) {
  using Json = NodeClassDoc::Json;
  switch (json) {
    case Json::Number: return ValueSchema(NodeType::Float);
    case Json::Integer: return "{\"type\": \"integer\"}";
    case Json::String: return "{\"type\": \"string\"}";
    case Json::Vec3: return ValueSchema(NodeType::Vec3);
    case Json::Vec4: return ValueSchema(NodeType::Vec4);
    case Json::Numbers: return "{\"type\": \"array\", \"items\": {\"type\": \"number\"}}";
    case Json::Indices: return "{\"type\": \"array\", \"items\": {\"type\": \"integer\", \"minimum\": 0}}";
    // Points at the definition DocumentSchema writes under "$defs"; the two names must stay the
    // same.
    case Json::SplineKeys: return "{\"type\": \"array\", \"items\": {\"$ref\": \"#/$defs/splineKey\"}}";
    case Json::NameOrIndex: return "{\"type\": [\"string\", \"integer\"]}";
  }
  return "{}";
}

// A value slot must carry "default" even when "id" connects it to a node.
std::string SlotSchema(const SlotFacts& slot) {
  switch (slot.kind) {
    case SlotKind::Value:
      if (slot.type == NodeType::String) {
        return "{\"type\": \"object\", \"properties\": {\"default\": {\"type\": \"string\"}}, \"required\": "
               "[\"default\"]}";
      }
      return "{\"type\": \"object\", \"properties\": {\"default\": " + ValueSchema(slot.type) +
             ", \"id\": {\"type\": \"number\"}}, \"required\": [\"default\"]}";
    case SlotKind::Node: return "{\"type\": \"integer\"}";
    case SlotKind::Multi:
      // One bare id is accepted as well as an array. A value can't be both an integer and an
      // array, so exactly one choice of the oneOf can match.
      return "{\"oneOf\": [{\"type\": \"integer\"}, {\"type\": \"array\", \"items\": {\"type\": \"integer\"}}]}";
  }
  return "{}";
}

}  // namespace

// Gives one entry per gap: the class name and the quoted slot name for a slot without text, the
// class name alone for a class without a summary. An empty result means nothing is missing.
std::vector<std::string> UndescribedSlots() {
  std::vector<std::string> missing;
  for (const std::string& name : NodeClassRegistry::Get().GetNames()) {
    const NodeClass& nodeClass = *NodeClassRegistry::Get().Find(name);
    // Skips the whole class, so its summary isn't checked either.
    if (nodeClass.GetDoc().slotsFromStub) continue;
    for (const SlotFacts& slot : SlotsOf(nodeClass)) {
      if (slot.text.empty()) missing.push_back(name + ": \"" + slot.name + "\"");
    }
    if (!*nodeClass.GetDoc().summary) missing.push_back(name);
  }
  return missing;
}

// The order of the sections matters to the text: the first one refers to the node types as
// "below".
std::string ReferenceMarkdown() {
  std::ostringstream out;
  out << "# Document and stub reference\n\n"
         "Made by `reference` (tools/reference) from the player's own node types and stub analyser: run "
         "`build/tools/reference engine/main docs` after changing them. `docs/document.schema.json` is the "
         "same as a JSON Schema for editors; `player --check` reports what the schema cannot see.\n\n";
  WriteDocumentFormat(out);
  WriteNodeTypes(out);
  WriteStubLanguage(out);
  return out.str();
}

// Describes an entry in two layers: the members common to every node, then an "allOf" with one
// if/then branch per class that adds that class's slots and payload keys. The same list of names
// fills the enum and the branches, so the two can't disagree.
std::string DocumentSchema() {
  std::ostringstream out;
  std::vector<std::string> names = NodeClassRegistry::Get().GetNames();
  // The top-level object doesn't forbid further members, which lets a document carry "$schema"
  // beside "nodes".
  out << "{\n  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n"
         "  \"$id\": \"document.schema.json\",\n"
         "  \"title\": \"Demo player document\",\n"
         "  \"type\": \"object\",\n"
         "  \"required\": [\"nodes\"],\n"
         "  \"properties\": {\"nodes\": {\"type\": \"array\", \"items\": {\"$ref\": \"#/$defs/entry\"}}},\n"
         "  \"$defs\": {\n"
         "    \"splineKey\": {\"type\": \"object\", \"required\": [\"time\", \"value\", \"autotangent\", "
         "\"breakpoint\", \"linear\"], \"properties\": {\"time\": {\"type\": \"number\"}, \"value\": {\"type\": "
         "\"number\"}, \"autotangent\": {\"type\": \"boolean\"}, \"breakpoint\": {\"type\": \"boolean\"}, "
         "\"linear\": {\"type\": \"boolean\"}}},\n"
         "    \"entry\": {\n"
         "      \"type\": \"object\",\n"
         "      \"required\": [\"node\", \"id\"],\n"
         "      \"properties\": {\n"
         "        \"node\": {\"enum\": [";
  for (size_t i = 0; i < names.size(); ++i) out << (i ? ", " : "") << "\"" << names[i] << "\"";
  out << "]},\n"
         "        \"id\": {\"type\": \"integer\"},\n"
         "        \"name\": {\"type\": \"string\"},\n"
         "        \"position\": {\"type\": \"object\", \"properties\": {\"x\": {\"type\": \"number\"}, \"y\": "
         "{\"type\": \"number\"}}, \"required\": [\"x\", \"y\"]},\n"
         "        \"slots\": {\"type\": \"object\"}\n"
         "      },\n"
         "      \"allOf\": [\n";
  for (size_t i = 0; i < names.size(); ++i) {
    const NodeClass& nodeClass = *NodeClassRegistry::Get().Find(names[i]);
    const NodeClassDoc& doc = nodeClass.GetDoc();
    const std::vector<SlotFacts> slots = SlotsOf(nodeClass);
    // The condition also holds when "node" is absent altogether, but such an entry already fails
    // the common "required" list.
    out << "        {\"if\": {\"properties\": {\"node\": {\"const\": \"" << names[i] << "\"}}}, \"then\": {";
    out << "\"properties\": {\"slots\": {\"properties\": {";
    // Slot names outside this list are rejected, except for classes whose doc sets
    // everySlotMustBeSet.
    for (size_t s = 0; s < slots.size(); ++s)
      out << (s ? ", " : "") << "\"" << slots[s].name << "\": " << SlotSchema(slots[s]);
    // A stub's slots come from its own text.
    out << "}" << (doc.everySlotMustBeSet ? "" : ", \"additionalProperties\": false") << "}";
    std::string required, instead;
    // Payload keys become members of the entry itself, beside "slots". Since "slots" is always
    // written first, each key can start with a comma.
    for (const NodeClassDoc::PayloadKey& key : doc.payload) {
      out << ", \"" << key.key << "\": " << PayloadSchema(key.json);
      if (key.required) required += std::string(required.empty() ? "" : ", ") + "\"" + key.key + "\"";
      if (key.instead) instead = key.key;
    }
    out << "}";
    // With "a" and "b" required and "c" as the alternative, this writes an anyOf of ["a", "b"] and
    // ["c"]: either set is enough, and giving both is allowed too.
    if (!instead.empty()) {
      out << ", \"anyOf\": [{\"required\": [" << required << "]}, {\"required\": [\"" << instead << "\"]}]";
    } else if (!required.empty()) {
      out << ", \"required\": [" << required << "]";
    }
    out << "}}" << (i + 1 < names.size() ? "," : "") << "\n";
  }
  // "additionalProperties" looks only at the "properties" next to it and would reject every
  // payload key. "unevaluatedProperties" also counts members accepted by the branch that applied,
  // so only keys unknown to the node's class are refused.
  out << "      ],\n"
         "      \"unevaluatedProperties\": false\n"
         "    }\n"
         "  }\n"
         "}\n";
  return out.str();
}
