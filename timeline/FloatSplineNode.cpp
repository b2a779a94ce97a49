/*
 * Computes an animated number as the sum of a base curve, noise, beat spikes and a stepped curve,
 * each driven by its own sorted key list. Edits enter through AddKey and the setters, which change
 * the keys, refresh tangents where needed and then invalidate the node. GetValue calls Update and
 * hands out result_, which Operate fills by evaluating all parts at the time slot's value. Each
 * component remembers the segment it found last, so evaluating a curve also writes to it.
 */
#include "timeline/FloatSplineNode.h"

#include <cmath>

#include "core/NodeClass.h"
#include "timeline/FloatSplinePayload.h"

using namespace core;
using namespace scene;

namespace timeline {

namespace {

const SlotName kNoiseEnabled = MakeSlotName("Noise enabled");
const SlotName kNoiseVelocity = MakeSlotName("Noise velocity");
const SlotName kBeatSpikeEnabled = MakeSlotName("Beat spike enabled");
const SlotName kBeatSpikeLength = MakeSlotName("Beat spike length");
const SlotName kBeatSpikeEasing = MakeSlotName("Beat spike easing");
const SlotName kQuantizerFreq = MakeSlotName("Quantizer freq");
const SlotName kTime = MakeSlotName("Time");
// Divisions by values this small are avoided: the part switches off.
constexpr float kEpsilon = 0.0001f;
constexpr float kSwitchOn = 0.5f;
constexpr float kNoiseVelocityMaximum = 30.0f;
constexpr float kDefaultNoiseVelocity = 20.0f;
constexpr float kDefaultBeatSpikeLength = 0.5f;
constexpr float kDefaultBeatSpikeEasing = 1.0f;
constexpr float kNoiseScale = 0.33f;

bool IsComponent(int32_t component) { return component >= 0 && component < SplineComponentType::kCount; }

}  // namespace

// Gives an automatic key the slope between its two neighbours: with neighbours (0, 1) and (4, 9)
// both tangents become 8 / 4 = 2. The first and last key get slope 0. Indices out of range are
// ignored, which lets InsertKey pass i - 1 and i + 1 unchecked.
void SplineFloatComponent::UpdateTangent(int32_t index) {
  const int32_t n = static_cast<int32_t>(keys.size());
  if (index < 0 || index >= n || !keys[index].autotangent) return;
  float slope = 0;
  if (index > 0 && index < n - 1) {
    const SplineKey& previous = keys[index - 1];
    const SplineKey& next = keys[index + 1];
    slope = next.value - previous.value;
    float span = next.time - previous.time;
    // Neighbours at almost the same time keep the plain value difference, which avoids dividing by
    // zero.
    if (span > kEpsilon) slope = slope / span;
  }
  keys[index].inTangent = slope;
  keys[index].outTangent = slope;
}

// Keeps the list sorted; a key at an existing time goes after the ones already there. The new key
// takes over the linear flag of its predecessor, so splitting a linear segment leaves both halves
// linear.
int32_t SplineFloatComponent::InsertKey(float time, float value) {
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(keys.size());
  while (i < n && time >= keys[i].time) ++i;
  bool linear = i >= 1 ? keys[i - 1].linear : false;
  keys.insert(keys.begin() + i, SplineKey{time, value, 0, 0, linear, true, false});
  // The neighbours' slopes depend on the new key too, so all three are refreshed.
  UpdateTangent(i - 1);
  UpdateTangent(i);
  UpdateTangent(i + 1);
  return i;
}

// Returns the last key whose time is not after x, or -1 before the first key or in an empty list.
// The search starts at the previous answer, so steady playback moves few steps. With keys at 0, 4
// and 8, a cached 0 and x = 5, it steps to 1 and stops there.
int32_t SplineFloatComponent::FindSegment(float x) {
  const int32_t n = static_cast<int32_t>(keys.size());
  int32_t i = lastSegment < n ? lastSegment : -1;
  while (i < n - 1 && x >= keys[i + 1].time) ++i;
  // Time may have jumped back, or keys may have been inserted since the last call, so the cached
  // start can lie too far right.
  if (i >= 0) {
    while (i >= 0 && x < keys[i].time) --i;
  }
  lastSegment = i;
  return i;
}

// Holds the first value before the first key and the last value after the last one; an empty list
// yields 0. Between two keys the left key's linear flag picks the interpolation.
float SplineFloatComponent::Evaluate(float x) {
  const int32_t n = static_cast<int32_t>(keys.size());
  const int32_t i = FindSegment(x);
  const SplineKey* p = i >= 0 ? &keys[i] : nullptr;
  const SplineKey* q = i < n - 1 ? &keys[i + 1] : nullptr;
  if (!p) return q ? q->value : 0.0f;
  if (!q) return p->value;
  const float h = q->time - p->time;
  if (!p->linear) {
    const float u = (x - p->time) / h;
    const float d = q->value - p->value;
    const float a = p->outTangent;
    const float b = q->inTangent;
    // Cubic Hermite curve: it meets both key values and leaves and arrives with slopes a and b.
    // With both slopes 0, h = 2 and d = 10, u = 0.25 adds 1.875 - 0.3125 = 1.5625, a slow start.
    return p->value + a * h * u + (3 * d - (2 * a + b) * h) * u * u + ((a + b) * h - 2 * d) * u * u * u;
  }
  if (h <= kEpsilon) return p->value;
  // Each value is weighted by the distance to the other key: from (0, 2) to (4, 10), x = 1 gives
  // (1 * 10 + 3 * 2) / 4 = 4.
  return ((x - p->time) * q->value + (q->time - x) * p->value) / h;
}

FloatSplineNode::FloatSplineNode()
    : noiseEnabled(this, kNoiseEnabled, true, 0, 1),
      noiseVelocity(this, kNoiseVelocity, true, 0, kNoiseVelocityMaximum),
      beatSpikeEnabled(this, kBeatSpikeEnabled, true, 0, 1),
      beatSpikeLength(this, kBeatSpikeLength, true, 0, 1),
      beatSpikeEasing(this, kBeatSpikeEasing, true, 0, 1),
      quantizerFreq(this, kQuantizerFreq, true, 0, 1),
      time(this, kTime, false, 0, 1) {
  // sceneTime_ is declared before time, so it is built before this slot and destroyed after it.
  // Keep that order.
  time.Connect(&sceneTime_);
  noiseVelocity.DefaultNode().SetValue(kDefaultNoiseVelocity);
  beatSpikeLength.DefaultNode().SetValue(kDefaultBeatSpikeLength);
  beatSpikeEasing.DefaultNode().SetValue(kDefaultBeatSpikeEasing);
}

// Only the first change after an up-to-date state sends a message; more edits stay silent until
// the node is up to date again. The flag is cleared first, so a listener that asks at once finds
// the node outdated.
void FloatSplineNode::Invalidate() {
  if (!IsUpToDate()) return;
  ClearUpToDate();
  Notify(MessageKind::ValueChanged);
}

// The pointer goes into the vector, so it must not be kept across an AddKey.
SplineKey* FloatSplineNode::KeyAt(int32_t component, int32_t index) {
  if (!IsComponent(component)) return nullptr;
  std::vector<SplineKey>& keys = components_[component].keys;
  if (index < 0 || index >= static_cast<int32_t>(keys.size())) return nullptr;
  return &keys[index];
}

int32_t FloatSplineNode::AddKey(int32_t component, float keyTime, float value) {
  if (!IsComponent(component)) return -1;
  int32_t index = components_[component].InsertKey(keyTime, value);
  Invalidate();
  return index;
}

// Switching the flag off keeps the tangents last computed, because UpdateTangent leaves such keys
// alone.
void FloatSplineNode::SetAutotangent(int32_t component, int32_t index, bool flag) {
  SplineKey* key = KeyAt(component, index);
  if (!key) return;
  key->autotangent = flag;
  components_[component].UpdateTangent(index);
  Invalidate();
}

void FloatSplineNode::SetBreakpoint(int32_t component, int32_t index, bool flag) {
  SplineKey* key = KeyAt(component, index);
  if (!key) return;
  key->breakpoint = flag;
  components_[component].UpdateTangent(index);
  Invalidate();
}

void FloatSplineNode::SetLinear(int32_t component, int32_t index, bool flag) {
  SplineKey* key = KeyAt(component, index);
  if (!key) return;
  key->linear = flag;
  // The flag has no part in the tangents, so none are recomputed here.
  Invalidate();
}

const float* FloatSplineNode::GetValue() {
  Update();
  return &result_;
}

void FloatSplineNode::Operate() { result_ = Evaluate(time.GetValue()); }

// The noise depends only on t, so a beat looks the same on every playback. The scale keeps the
// three waves within 0.99 of the amplitude curve. At t = 0 with amplitude 1 the result is about
// 0.62, not 0.
float FloatSplineNode::EvaluateNoise(float t) {
  if (!(noiseEnabled.GetValue() >= kSwitchOn)) return 0;
  float w = t * noiseVelocity.GetValue();
  float amplitude = components_[SplineComponentType::Noise].Evaluate(t);
  return amplitude * kNoiseScale * (sinf(w * 0.67f) + cosf(w * 2.43f) + cosf(w * 3.81f + 0.5f));
}

// Spikes start at multiples of the interval, counted from time 0 with the interval valid at t.
// With interval 4, length 2, easing 1 and height 3, t = 9 has phase 1 and yields (1 - 0.5) * 3 =
// 1.5.
float FloatSplineNode::EvaluateBeatSpike(float t) {
  if (!(beatSpikeEnabled.GetValue() >= kSwitchOn)) return 0;
  float interval = components_[SplineComponentType::BeatSpikeFrequency].Evaluate(t);
  if (interval < kEpsilon) return 0;
  float length = beatSpikeLength.GetValue();
  if (length < kEpsilon) return 0;
  float phase = t - floorf(t / interval) * interval;
  // Past its length a spike is over; going on would give powf a negative base.
  if (phase > length) return 0;
  float height = components_[SplineComponentType::BeatSpikeIntensity].Evaluate(t);
  return powf(1 - phase / length, beatSpikeEasing.GetValue()) * height;
}

// Samples the curve at the start of the current step, which turns it into a staircase: with step
// 0.5, t = 1.3 reads the curve at 1.0.
float FloatSplineNode::EvaluateQuantizer(float t) {
  float step = quantizerFreq.GetValue();
  if (step < kEpsilon) return 0;
  return components_[SplineComponentType::BeatQuantizer].Evaluate(floorf(t / step) * step);
}

float FloatSplineNode::Evaluate(float t) {
  float base = components_[SplineComponentType::Base].Evaluate(t);
  return ((base + EvaluateNoise(t)) + EvaluateBeatSpike(t)) + EvaluateQuantizer(t);
}

void FloatSplineNode::HandleMessage(const NodeMessage& message) {
  if (message.kind == MessageKind::ValueChanged) Invalidate();
}

namespace {
constexpr const char* kKeyLayout =
    "array of keys, in order of time, {\"time\": beats from the clip's start, \"value\": number, \"autotangent\", "
    "\"breakpoint\", "
    "\"linear\": booleans}";
}  // namespace

// The input names repeat the slot name strings above, so a rename has to change both places.
static NodeClassOf<FloatSplineNode> NodeClass_FloatSplineNode(
    "Float Spline",
    {"An animated number: a curve of keys over the scene's time, with noise, beat spikes and quantizing.",
     {{"Noise enabled", "the noise part counts at 0.5 or more"},
      {"Noise velocity", "speed factor of the noise"},
      {"Beat spike enabled", "the beat spike part counts at 0.5 or more"},
      {"Beat spike length", "how long a spike lasts, in beats"},
      {"Beat spike easing", "exponent of a spike's decay"},
      {"Quantizer freq", "step length of the quantized part, in beats; below 0.0001 it is off"}},
     {{"base", NodeClassDoc::Json::SplineKeys, kKeyLayout},
      {"noise", NodeClassDoc::Json::SplineKeys, kKeyLayout},
      {"beat_spike_frequency", NodeClassDoc::Json::SplineKeys,
       "keys as for \"base\"; the value is the interval between spikes, in beats"},
      {"beat_spike_intensity", NodeClassDoc::Json::SplineKeys, "keys as for \"base\"; the value is a spike's height"},
      {"beat_quantizer", NodeClassDoc::Json::SplineKeys, kKeyLayout}}},
    &ReadFloatSplinePayload);

}  // namespace timeline
