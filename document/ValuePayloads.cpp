// The constant value classes, whose payload is their value; there is
// deliberately none for Vec2. Their nodes are core's; how a document writes
// them is the loader's.
#include "core/NodeClass.h"
#include "core/ValueNode.h"
#include "document/PayloadSource.h"

using namespace core;

namespace document {

namespace {

// Fills a FloatNode from the entry's "value" member. If that member is missing or no number, the
// source gets a report and SetValue is not called, so the node keeps the value it had.
void ReadFloat(PayloadSource& source, Node* node) {
  float value;
  if (ReadFloatMember(source.Entry(), "value", &value)) {
    static_cast<FloatNode*>(node)->SetValue(value);
  } else {
    source.Report("has no number member", "value");
  }
}

// Same contract as ReadFloat, but the member is looked up first. Member can give null, so the
// pointer is tested before ReadVec3 dereferences it; an absent member and a malformed one end in
// the same report.
void ReadVec3Value(PayloadSource& source, Node* node) {
  Vec3 value;
  const rapidjson::Value* member = source.Member("value");
  if (member && ReadVec3(*member, &value)) {
    static_cast<Vec3Node*>(node)->SetValue(value);
  } else {
    source.Report("has no {x, y, z} member", "value");
  }
}

void ReadVec4Value(PayloadSource& source, Node* node) {
  Vec4 value;
  const rapidjson::Value* member = source.Member("value");
  if (member && ReadVec4(*member, &value)) {
    static_cast<Vec4Node*>(node)->SetValue(value);
  } else {
    source.Report("has no {x, y, z, w} member", "value");
  }
}

}  // namespace

// The last argument pairs the class with its reader. The reader casts Node* with an unchecked
// static_cast, so the node type in the template argument and the type the reader casts to must
// change together.
static NodeClassOf<FloatNode> NodeClass_FloatNode("Float",
                                                  {"A constant number, for any float slot to read.",
                                                   {},
                                                   {{"value", NodeClassDoc::Json::Number, "number: the value", true}}},
                                                  &ReadFloat);
static NodeClassOf<Vec3Node> NodeClass_Vec3Node("Vec3",
                                                {"A constant vector, for any vec3 slot to read.",
                                                 {},
                                                 {{"value", NodeClassDoc::Json::Vec3,
                                                   "{\"x\", \"y\", \"z\"} of numbers", true}}},
                                                &ReadVec3Value);
// The member name is spelled out both here, for the documentation, and in ReadVec4Value, which
// does the lookup and the report; renaming it means changing each of them.
static NodeClassOf<Vec4Node> NodeClass_Vec4Node("Vec4",
                                                {"A constant four-component vector, for any vec4 slot to read.",
                                                 {},
                                                 {{"value", NodeClassDoc::Json::Vec4,
                                                   "{\"x\", \"y\", \"z\", \"w\"} of numbers", true}}},
                                                &ReadVec4Value);

}  // namespace document
