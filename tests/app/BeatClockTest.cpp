/*
 * Checks BeatClock's arithmetic: elapsed milliseconds and a tempo to beats, the end of playback,
 * the beats drawn for warm-up and the number of frames in a capture. The last two run from tables
 * whose rows also name their tests. Results are compared exactly, floats included, so a change in
 * rounding can fail a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/BeatClock.h"

using namespace app;

namespace {

TEST(BeatClock, OneSecondAt135BpmIsTwoAndAQuarterBeats) {
  EXPECT_EQ(BeatClock::BeatTime(5000, 6000, BeatClock::TempoFactor(135)), 2.25f);
}

// The start lies 256 ms before the 32-bit wrap, so the end is 744; only an unsigned difference
// gives back 1000 ms, one beat at 60 BPM.
TEST(BeatClock, ElapsedTimeSurvivesTheClockWrapping) {
  uint32_t start = 0xFFFFFF00u;
  EXPECT_EQ(BeatClock::BeatTime(start, start + 1000u, BeatClock::TempoFactor(60)), 1.0f);
}

TEST(BeatClock, ZeroTempoStandsStill) { EXPECT_EQ(BeatClock::BeatTime(0, 123456, BeatClock::TempoFactor(0)), 0.0f); }

// 16.000002f is the next float above 16, so the end test must be a strict comparison without
// tolerance. A length of zero still plays its frame at beat 0.
TEST(BeatClock, TheFrameAtTheLengthPlaysAndTheNextEnds) {
  EXPECT_FALSE(BeatClock::HasEnded(16.0f, 16.0f));
  EXPECT_TRUE(BeatClock::HasEnded(16.000002f, 16.0f));
  float lengthZero = 0.0f;
  EXPECT_FALSE(BeatClock::HasEnded(BeatClock::BeatTime(0, 0, 2.25f), lengthZero));
  EXPECT_TRUE(BeatClock::HasEnded(BeatClock::BeatTime(0, 1, 2.25f), lengthZero));
}

struct WarmUpCase {
  const char* name;
  float from;
  float to;
  std::vector<float> beats;
};

class WarmUp : public ::testing::TestWithParam<WarmUpCase> {};

// Clips of 0-8, 8-16 and 4-12 (another track), and one of no length.
TEST_P(WarmUp, DrawsOneFrameInsideEachClipThatPlays) {
  const std::vector<BeatClock::ClipSpan> clips = {{0, 8}, {8, 8}, {4, 8}, {20, 0}};
  EXPECT_EQ(BeatClock::WarmUpBeats(clips, GetParam().from, GetParam().to), GetParam().beats);
}

// The expected beats are the middles of each clip's overlap with the range, in clip order rather
// than time order. From 6 to 16 the overlaps are 6-8, 8-16 and 6-12, giving 7, 12 and 9. A clip
// that only touches the range, or has no length, gives none.
INSTANTIATE_TEST_SUITE_P(Table, WarmUp,
                         ::testing::Values(WarmUpCase{"TheWholeMovie", 0, 16, {4, 12, 8}},
                                           WarmUpCase{"FromTheMiddleOfAClip", 6, 16, {7, 12, 9}},
                                           WarmUpCase{"ToTheEndOfTheFirstClip", 0, 8, {4, 6}},
                                           WarmUpCase{"PastEveryClip", 16, 30, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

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

// 4.5 beats at 135 BPM last 2 seconds, so 15 frames per second give 30. Empty and backward spans
// still count one frame, and -1 marks a refusal. 3e38 fits in a float while 1e39 does not, so the
// two rows cover both sides of that limit.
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
