/*
 * Fills a spline node from the document's payload, one key list per component. Each key is checked
 * in full before it is added, so a bad key or list is reported and skipped while the rest still
 * loads.
 */
#include "timeline/FloatSplinePayload.h"

#include "document/EnumMapper.h"
#include "document/PayloadSource.h"
#include "timeline/FloatSplineNode.h"

using namespace core;
using namespace document;
using namespace scene;

namespace timeline {

using rapidjson::Value;

void ReadFloatSplinePayload(PayloadSource& source, Node* node) {
  // The cast is unchecked: the node passed in must be a FloatSplineNode.
  auto* spline = static_cast<FloatSplineNode*>(node);
  for (int32_t component = 0; component < SplineComponentType::kCount; ++component) {
    const char* name = kSplineComponentNames.GetStringFromEnum(component);
    // A component without a list is skipped silently and gets no keys.
    const Value* keys = name ? source.Member(name) : nullptr;
    if (!keys) continue;
    if (!keys->IsArray()) {
      source.Report("ignored key list that is not an array", name);
      continue;
    }
    for (const Value& key : keys->GetArray()) {
      float time, value;
      const Value* autotangent = key.IsObject() ? JsonMember(key, "autotangent") : nullptr;
      const Value* breakpoint = key.IsObject() ? JsonMember(key, "breakpoint") : nullptr;
      const Value* linear = key.IsObject() ? JsonMember(key, "linear") : nullptr;
      if (!key.IsObject() || !ReadFloatMember(key, "time", &time) || !ReadFloatMember(key, "value", &value) ||
          !autotangent || !autotangent->IsBool() || !breakpoint || !breakpoint->IsBool() || !linear ||
          !linear->IsBool()) {
        source.Report("ignored a key without time, value, autotangent, breakpoint and linear in", name);
        continue;
      }
      // AddKey sorts by time, so the flags must go to the index it returns, not to the position in
      // the array. Keys read in time order are last when added, so one with autotangent false
      // keeps slope 0.
      int32_t index = spline->AddKey(component, time, value);
      spline->SetAutotangent(component, index, autotangent->GetBool());
      spline->SetBreakpoint(component, index, breakpoint->GetBool());
      spline->SetLinear(component, index, linear->GetBool());
    }
  }
}

}  // namespace timeline
