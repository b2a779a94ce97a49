#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Math.h"
#include "document/EntryPayload.h"
#include "document/JsonMember.h"

namespace document {

// What a node class reads its payload from: its entry in the document, the
// bulk members the parse decoded ahead, and the production's files. A
// class registers its reader with its NodeClass, so the loader knows no
// class by name. Problems are logged as the entry's node's ("Node 7: ...").
class PayloadSource {
 public:
  PayloadSource(const rapidjson::Value& entry, int32_t id, EntryPayload* decoded, size_t textLength,
                std::vector<std::string>* namedFiles)
      : entry_(entry), id_(id), decoded_(decoded), textLength_(textLength), namedFiles_(namedFiles) {}

  const rapidjson::Value& Entry() const { return entry_; }
  int32_t Id() const { return id_; }
  const rapidjson::Value* Member(const char* key) const { return JsonMember(entry_, key); }

  // The member when it holds `isType`; else null, with "payload skipped, it
  // has no <typeName> member '<key>'" logged.
  const rapidjson::Value* Required(const char* key, bool (rapidjson::Value::*isType)() const,
                                   const char* typeName) const;
  bool RequiredInt(const char* key, int32_t* out) const;
  // "Node 7: <problem> '<key>'."
  void Report(const char* problem, const char* key) const;
  // Whether there is a GPU to upload to; logged when not.
  bool HasGpu() const;

  // A payload cannot claim more numbers or bytes than the whole text holds.
  size_t TextLength() const { return textLength_; }
  // The numbers of the array `key` holds: those the parse decoded, else
  // read from the tree now.
  NumberList<float> TakeFloats(const rapidjson::Value& array);
  NumberList<uint32_t> TakeIndices(const rapidjson::Value& array);
  // The member's Base64 the parse decoded, or null.
  DecodedBytes* DecodedBase64() const { return decoded_ && decoded_->base64 ? &*decoded_->base64 : nullptr; }
  // The parse ran out of memory for this entry's bulk members.
  bool OutOfMemory() const { return decoded_ && decoded_->outOfMemory; }
  // Where the readers of the production's files record what they read.
  std::vector<std::string>* NamedFiles() const { return namedFiles_; }

 private:
  const rapidjson::Value& entry_;
  int32_t id_;
  EntryPayload* decoded_;
  size_t textLength_;
  std::vector<std::string>* namedFiles_;
};

// A number member as a float; false when missing or not a number.
bool ReadFloatMember(const rapidjson::Value& object, const char* name, float* out);
bool ReadVec2(const rapidjson::Value& object, core::Vec2* out);
bool ReadVec3(const rapidjson::Value& object, core::Vec3* out);
bool ReadVec4(const rapidjson::Value& object, core::Vec4* out);

}  // namespace document
