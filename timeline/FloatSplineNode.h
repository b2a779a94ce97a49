#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/ValueNode.h"
#include "core/ValueSlot.h"
#include "scene/SceneTimeNode.h"

namespace timeline {

namespace SplineComponentType {
enum : int32_t { Base = 0, Noise = 1, BeatSpikeFrequency = 2, BeatSpikeIntensity = 3, BeatQuantizer = 4 };
constexpr int32_t kCount = 5;
}  // namespace SplineComponentType

struct SplineKey {
  float time;
  float value;
  float inTangent;
  float outTangent;
  bool linear;
  bool autotangent;
  bool breakpoint;
};

// One list of keys sorted by time.
class SplineComponent {
 public:
  virtual ~SplineComponent() = default;
  virtual void UpdateTangent(int32_t index) = 0;

  std::vector<SplineKey> keys;
  int32_t lastSegment = -1;
};

class SplineFloatComponent : public SplineComponent {
 public:
  void UpdateTangent(int32_t index) override;
  int32_t InsertKey(float time, float value);
  int32_t FindSegment(float x);
  float Evaluate(float x);
};

// An animation curve: base keys plus noise, beat spikes and a quantized
// part, evaluated at the time of the clip that shows it.
class FloatSplineNode : public core::ValueNode<core::NodeType::Float> {
 public:
  FloatSplineNode();

  core::FloatSlot noiseEnabled;
  core::FloatSlot noiseVelocity;
  core::FloatSlot beatSpikeEnabled;
  core::FloatSlot beatSpikeLength;
  core::FloatSlot beatSpikeEasing;
  core::FloatSlot quantizerFreq;

 private:
  scene::SceneTimeNode sceneTime_;

 public:
  // Follows the embedded scene time; documents cannot reach it.
  core::FloatSlot time;

  // A component that is not 0 to 4 is ignored (-1 for AddKey).
  int32_t AddKey(int32_t component, float time, float value);
  void SetAutotangent(int32_t component, int32_t index, bool flag);
  void SetBreakpoint(int32_t component, int32_t index, bool flag);
  void SetLinear(int32_t component, int32_t index, bool flag);
  const SplineFloatComponent& GetComponent(int32_t component) const { return components_[component]; }

  const float* GetValue() override;
  void Operate() override;
  float Evaluate(float t);
  float EvaluateNoise(float t);
  float EvaluateBeatSpike(float t);
  float EvaluateQuantizer(float t);
  void HandleMessage(const core::NodeMessage& message) override;

 private:
  SplineKey* KeyAt(int32_t component, int32_t index);
  void Invalidate();

  std::array<SplineFloatComponent, SplineComponentType::kCount> components_;
  float result_ = 0;
};

}  // namespace timeline
