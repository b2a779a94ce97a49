#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/BeatClock.h"

namespace {

TEST(BeatClock, OneSecondAt135BpmIsTwoAndAQuarterBeats) {
  EXPECT_EQ(BeatClock::BeatTime(5000, 6000, BeatClock::TempoFactor(135)), 2.25f);
}

TEST(BeatClock, ElapsedTimeSurvivesTheClockWrapping) {
  uint32_t start = 0xFFFFFF00u;
  EXPECT_EQ(BeatClock::BeatTime(start, start + 1000u, BeatClock::TempoFactor(60)), 1.0f);
}

TEST(BeatClock, ZeroTempoStandsStill) { EXPECT_EQ(BeatClock::BeatTime(0, 123456, BeatClock::TempoFactor(0)), 0.0f); }

TEST(BeatClock, TheFrameAtTheLengthPlaysAndTheNextEnds) {
  EXPECT_FALSE(BeatClock::HasEnded(16.0f, 16.0f));
  EXPECT_TRUE(BeatClock::HasEnded(16.000002f, 16.0f));
  float lengthZero = 0.0f;
  EXPECT_FALSE(BeatClock::HasEnded(BeatClock::BeatTime(0, 0, 2.25f), lengthZero));
  EXPECT_TRUE(BeatClock::HasEnded(BeatClock::BeatTime(0, 1, 2.25f), lengthZero));
}

TEST(BeatClock, WarmUpDrawsTwoHundredAndOneFrames) {
  std::vector<float> times;
  EXPECT_EQ(BeatClock::WarmUp([&](float t) { times.push_back(t); }), 201);
  ASSERT_EQ(times.size(), 201u);
  EXPECT_EQ(times.front(), 0.0f);
  EXPECT_NEAR(times.back(), 1.9999985f, 1e-6f);
}

}  // namespace

struct FrameCountCase {
  const char* name;
  double beats;
  float beatsPerMinute;
  double framesPerSecond;
  int64_t frames;
};

class CaptureFrameCount : public ::testing::TestWithParam<FrameCountCase> {};

TEST_P(CaptureFrameCount, CountsEveryFrameOrRefusesWhatNoCaptureHolds) {
  const FrameCountCase& c = GetParam();
  EXPECT_EQ(BeatClock::CaptureFrameCount(c.beats, c.beatsPerMinute, c.framesPerSecond), c.frames);
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureFrameCount,
                         ::testing::Values(FrameCountCase{"TwoSecondsAt15Fps", 4.5, 135.0f, 15.0, 30},
                                           FrameCountCase{"APartFrameCounts", 4.5, 135.0f, 15.5, 31},
                                           FrameCountCase{"NoBeatsIsOneFrame", 0.0, 135.0f, 60.0, 1},
                                           FrameCountCase{"ABackwardSpanIsOneFrame", -8.0, 135.0f, 60.0, 1},
                                           FrameCountCase{"AClipOf3e38Beats", 3e38, 135.0f, 60.0, -1},
                                           FrameCountCase{"AClipOf1e39Beats", 1e39, 135.0f, 60.0, -1},
                                           FrameCountCase{"ATempoOf1eMinus30", 8.0, 1e-30f, 60.0, -1},
                                           FrameCountCase{"AnEndlessSpan", INFINITY, 135.0f, 60.0, -1},
                                           FrameCountCase{"NoTempo", 8.0, 0.0f, 60.0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });
