/*
 * Gives payload readers checked access to one entry of the document, logging what is missing under
 * the node's id. Number arrays come from the lists decoded during the parse if there are any, else
 * from the JSON tree. The free functions at the end read floats and vectors from JSON objects and
 * report failure through their result, without logging.
 */
#include "document/PayloadSource.h"

#include "core/Logger.h"
#include "document/PayloadSplitter.h"
#include "render/OpenGLAPI.h"
#include "render/ResourceManager.h"

using namespace core;
using namespace render;

namespace document {

using rapidjson::Value;

namespace {

template <typename T>
NumberList<T> Take(std::optional<NumberList<T>>* decoded, const Value& array) {
  // Moves the list out but leaves the optional engaged, so an array should be taken once: a second
  // call would get the moved-from list instead of reading the tree.
  if (decoded && *decoded) return std::move(**decoded);
  NumberList<T> list;
  list.values.reserve(array.Size());
  for (const Value& element : array.GetArray()) AppendPayloadElement(list, element);
  return list;
}

}  // namespace

const Value* PayloadSource::Required(const char* key, bool (Value::*isType)() const, const char* typeName) const {
  const Value* value = Member(key);
  if (value && (value->*isType)()) return value;
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"PayloadSource::Required"),
                "Node %d: payload skipped, it has no %s member '%s'.", id_, typeName, key);
  return nullptr;
}

// `out` keeps its old value when the member is missing or not a 32-bit integer.
bool PayloadSource::RequiredInt(const char* key, int32_t* out) const {
  const Value* value = Required(key, &Value::IsInt, "integer");
  if (value) *out = value->GetInt();
  return value != nullptr;
}

void PayloadSource::Report(const char* problem, const char* key) const {
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"PayloadSource::Report"), "Node %d: %s '%s'.", id_, problem, key);
}

bool PayloadSource::HasGpu() const {
  if (resourceManager && openGLAPI) return true;
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"PayloadSource::HasGpu"),
                "Node %d: payload skipped, there is no OpenGL context to upload it to.", id_);
  return false;
}

NumberList<float> PayloadSource::TakeFloats(const Value& array) {
  return Take(decoded_ ? &decoded_->vertices : nullptr, array);
}

NumberList<uint32_t> PayloadSource::TakeIndices(const Value& array) {
  return Take(decoded_ ? &decoded_->indices : nullptr, array);
}

// Integers are accepted too, as GetDouble converts any JSON number.
bool ReadFloatMember(const Value& object, const char* name, float* out) {
  const Value* value = JsonMember(object, name);
  if (!value || !value->IsNumber()) return false;
  *out = static_cast<float>(value->GetDouble());
  return true;
}

// Members are read in order up to the first failure, so a false result can leave `out` partly
// written: with "y" missing, x is already replaced.
bool ReadVec2(const Value& object, Vec2* out) {
  return object.IsObject() && ReadFloatMember(object, "x", &out->x) && ReadFloatMember(object, "y", &out->y);
}

bool ReadVec3(const Value& object, Vec3* out) {
  return object.IsObject() && ReadFloatMember(object, "x", &out->x) && ReadFloatMember(object, "y", &out->y) &&
         ReadFloatMember(object, "z", &out->z);
}

bool ReadVec4(const Value& object, Vec4* out) {
  return object.IsObject() && ReadFloatMember(object, "x", &out->x) && ReadFloatMember(object, "y", &out->y) &&
         ReadFloatMember(object, "z", &out->z) && ReadFloatMember(object, "w", &out->w);
}

}  // namespace document
