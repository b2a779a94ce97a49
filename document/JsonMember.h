#pragma once

#include <rapidjson/document.h>

namespace document {

// A member of a JSON object, or null: unlike operator[], a missing key is
// not an assertion.
inline const rapidjson::Value* JsonMember(const rapidjson::Value& object, const char* name) {
  auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

}  // namespace document
