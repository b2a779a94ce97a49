/*
 * Checks how a float spline turns keys and a time into a value, then two nodes that work beside
 * it: one assembling three floats into a vector, one passing on frame times. The fixture connects
 * a float node to the spline's time, so a test adds keys, sets a time and reads the value back.
 * Noise, beat spikes and the quantizer come in through further key components and default inputs.
 * Where change messages matter, a probe node connected as a reader counts them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/FrameCallbacks.h"
#include "tests/core/NodeProbe.h"
#include "timeline/FloatSplineNode.h"
#include "timeline/FloatsToVec3Node.h"
#include "timeline/GlobalTimeNode.h"

using namespace core;
using namespace scene;
using namespace timeline;

namespace {

struct Key {
  float time, value;
  bool linear = false;
};

// A spline whose time comes from a float node the test sets.
class Spline : public ::testing::Test {
 protected:
  void SetUp() override { spline_.time.Connect(&time_); }
  void Base(std::initializer_list<Key> keys) { Add(SplineComponentType::Base, keys); }
  void Add(int32_t component, std::initializer_list<Key> keys) {
    for (const Key& k : keys) {
      // The index is used before the next AddKey, since keys are kept sorted by time and a later
      // one may shift this one's position.
      int32_t index = spline_.AddKey(component, k.time, k.value);
      spline_.SetLinear(component, index, k.linear);
    }
  }
  float At(float t) {
    time_.SetValue(t);
    return *spline_.GetValue();
  }

  FloatSplineNode spline_;
  FloatNode time_;
};

TEST_F(Spline, SmoothStepBetweenAutomaticKeys) {
  Base({{0, 0}, {4, 8}});
  EXPECT_FLOAT_EQ(At(2), 4);
  // A quarter of the way along, 3t² - 2t³ is 0.1875 - 0.03125 = 0.15625, so the value is 1.25,
  // where a straight line would give 2.
  EXPECT_FLOAT_EQ(At(1), 8 * (3 * 0.0625f - 2 * 0.015625f));
}

TEST_F(Spline, LinearKeyStartsAStraightSegment) {
  Base({{0, 0, true}, {4, 8}});
  EXPECT_FLOAT_EQ(At(2), 4);
  EXPECT_FLOAT_EQ(At(1), 2);
}

TEST_F(Spline, AutomaticTangentsFollowTheNeighbours) {
  Base({{0, 0}, {1, 1}, {2, 0}});
  EXPECT_EQ(spline_.GetComponent(0).keys[1].outTangent, 0);
  FloatSplineNode other;
  other.AddKey(0, 0, 0);
  other.AddKey(0, 1, 1);
  other.AddKey(0, 3, 5);
  // The slope runs from neighbour to neighbour, (5 - 0) / (3 - 0); the key's own value of 1 does
  // not enter it.
  EXPECT_FLOAT_EQ(other.GetComponent(0).keys[1].inTangent, 5.0f / 3);
  EXPECT_EQ(other.GetComponent(0).keys[0].outTangent, 0) << "the ends are flat";
}

TEST_F(Spline, OutsideTheKeysTheNearestKeyHolds) {
  EXPECT_EQ(At(3), 0) << "no keys";
  Base({{2, 7}});
  EXPECT_EQ(At(-5), 7);
  EXPECT_EQ(At(50), 7);
  Base({{4, 9}});
  EXPECT_EQ(At(0), 7);
  EXPECT_EQ(At(4), 9);
  EXPECT_EQ(At(100), 9);
}

TEST_F(Spline, EqualTimesMakeAJump) {
  Base({{1, 0}, {1, 5}, {2, 5}});
  EXPECT_NEAR(At(0.999f), 0, 1e-3f);
  EXPECT_EQ(At(1), 5);
}

TEST_F(Spline, VeryShortLinearSegmentHoldsItsFirstValue) {
  Base({{1, 3, true}, {1.00005f, 9}});
  // Plain interpolation would give about 5.4 here, 0.4 of the way from 3 to 9.
  EXPECT_EQ(At(1.00002f), 3);
}

TEST_F(Spline, KeysOutOfOrderAreSorted) {
  Base({{4, 8}, {0, 0}});
  EXPECT_EQ(spline_.GetComponent(0).keys[0].time, 0);
  EXPECT_FLOAT_EQ(At(2), 4);
}

TEST_F(Spline, ClearingAutotangentFreezesTheSlope) {
  spline_.AddKey(0, 0, 0);
  int32_t middle = spline_.AddKey(0, 1, 1);
  spline_.SetAutotangent(0, middle, false);
  spline_.AddKey(0, 3, 5);
  // With its tangent still automatic the key would now have the slope 5/3, from its new neighbour
  // at time 3.
  EXPECT_EQ(spline_.GetComponent(0).keys[1].outTangent, 0) << "it was the last key when frozen";
  spline_.SetAutotangent(0, 7, true);  // names no key: nothing happens
}

TEST_F(Spline, NoiseSwitchesOnAtOneHalf) {
  Base({{0, 1}});
  Add(SplineComponentType::Noise, {{0, 1}});
  spline_.noiseEnabled.DefaultNode().SetValue(0.49f);
  EXPECT_EQ(At(0.3f), 1);
  spline_.noiseEnabled.DefaultNode().SetValue(0.5f);
  float w = 0.3f * 20;
  // At time 0.3 the phase w is 6, and the noise is added to the base value of 1.
  EXPECT_FLOAT_EQ(At(0.3f), 1 + 0.33f * (sinf(w * 0.67f) + cosf(w * 2.43f) + cosf(w * 3.81f + 0.5f)));
}

TEST_F(Spline, BeatSpikesDecayOverTheirLength) {
  spline_.beatSpikeEnabled.DefaultNode().SetValue(1);
  Add(SplineComponentType::BeatSpikeFrequency, {{0, 1}});
  Add(SplineComponentType::BeatSpikeIntensity, {{0, 2}});
  struct Case {
    float t, value;
  };
  // Without base keys the spikes stand alone: 2 on the beat, half of that a quarter beat later,
  // and nothing from half a beat on.
  for (Case c : {Case{3.0f, 2}, Case{3.25f, 1}, Case{3.5f, 0}, Case{3.75f, 0}})
    EXPECT_FLOAT_EQ(At(c.t), c.value) << c.t;
  spline_.beatSpikeLength.DefaultNode().SetValue(0);
  EXPECT_EQ(At(3.0f), 0) << "a zero length switches the spikes off";
}

TEST_F(Spline, QuantizerHoldsItsCurveOverEachStep) {
  Add(SplineComponentType::BeatQuantizer, {{0, 0, true}, {2, 2}});
  spline_.quantizerFreq.DefaultNode().SetValue(0.5f);
  // 1.7 lies in the step that starts at 1.5, where the linear curve has the value 1.5.
  EXPECT_FLOAT_EQ(At(1.7f), 1.5f);
  spline_.quantizerFreq.DefaultNode().SetValue(0);
  EXPECT_EQ(At(1.7f), 0);
}

TEST_F(Spline, ComputesOncePerChangeAndTellsItsReaders) {
  Base({{0, 0, true}, {10, 10}});
  NodeProbe reader;
  reader.AddInput(NodeType::Float, false).Connect(&spline_);
  EXPECT_EQ(At(5), 5);
  EXPECT_TRUE(spline_.IsUpToDate());
  reader.messages.clear();
  time_.SetValue(6);
  EXPECT_FALSE(spline_.IsUpToDate());
  EXPECT_EQ(reader.Count(MessageKind::ValueChanged), 1);
  time_.SetValue(7);
  EXPECT_EQ(reader.Count(MessageKind::ValueChanged), 1) << "unread, it stays quiet";
  // The read gives 7, so the change that sent no message is not lost.
  EXPECT_EQ(*spline_.GetValue(), 7);
}

TEST(FloatsToVec3, AssemblesItsInputsOnRead) {
  FloatsToVec3Node vector;
  FloatNode x;
  x.SetValue(3);
  vector.x.Connect(&x);
  vector.y.DefaultNode().SetValue(4);
  vector.z.DefaultNode().SetValue(5);
  EXPECT_EQ(*vector.GetValue(), (Vec3{3, 4, 5}));
  x.SetValue(6);
  EXPECT_FALSE(vector.IsUpToDate());
  EXPECT_EQ(*vector.GetValue(), (Vec3{6, 4, 5}));
}

TEST(GlobalTimeNode, HearsFramesForExactlyItsLifetime) {
  // Other nodes may be registered already, so the counts are compared with this one.
  size_t before = FrameCallbacks().size();
  NodeProbe reader;
  {
    GlobalTimeNode time;
    reader.AddInput(NodeType::Float, false).Connect(&time);
    EXPECT_EQ(FrameCallbacks().size(), before + 1);
    reader.messages.clear();
    for (float t : {1.5f, 1.5f, 2.0f}) {
      for (const FrameCallback& callback : FrameCallbacks()) callback(t);
    }
    EXPECT_EQ(*time.GetValue(), 2.0f);
    // Three frames make two messages, because the repeated 1.5 is no change.
    EXPECT_EQ(reader.Count(MessageKind::ValueChanged), 2);
  }
  EXPECT_EQ(FrameCallbacks().size(), before);
}

}  // namespace
