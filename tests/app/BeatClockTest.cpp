/*
 * Pins BeatClock's conversion from milliseconds to beats, its end test and its warm-up run to
 * known values.
 */
#include "app/BeatClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(BeatClock, OneSecondAt135BpmIsTwoAndAQuarterBeats) {
  // 1000 ms at 135 beats a minute is 135 / 60 = 2.25, which a float holds exactly.
  EXPECT_EQ(BeatClock::BeatTime(5000, 6000, BeatClock::TempoFactor(135)), 2.25f);
}

TEST(BeatClock, ElapsedTimeSurvivesTheClockWrapping) {
  // 256 ms before the 32-bit wrap: adding 1000 gives 744, and the unsigned difference is still
  // 1000.
  uint32_t start = 0xFFFFFF00u;
  EXPECT_EQ(BeatClock::BeatTime(start, start + 1000u, BeatClock::TempoFactor(60)), 1.0f);
}

TEST(BeatClock, ZeroTempoStandsStill) { EXPECT_EQ(BeatClock::BeatTime(0, 123456, BeatClock::TempoFactor(0)), 0.0f); }

TEST(BeatClock, TheFrameAtTheLengthPlaysAndTheNextEnds) {
  EXPECT_FALSE(BeatClock::HasEnded(16.0f, 16.0f));
  // The next float above 16, so the end test has no tolerance.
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
