/*
 * Checks how a movie sorts its clips into tracks and works out its length, without drawing
 * anything. The first tests change single inputs and compare against results written out by hand.
 * The last one applies long random series of changes and, after each step, compares every track
 * with a simple reference that rebuilds it from the connected clips. A mistake in how the movie
 * follows changes thus shows at the step that causes it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/ValueNode.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace timeline;

namespace {

struct ClipSpec {
  float start;
  float length;
  float track;
};

class Movie : public ::testing::Test {
 protected:
  ClipNode* AddClip(ClipSpec spec) {
    clips_.push_back(std::make_unique<ClipNode>());
    ClipNode* clip = clips_.back().get();
    clip->startTime.DefaultNode().SetValue(spec.start);
    clip->clipLength.DefaultNode().SetValue(spec.length);
    clip->track.DefaultNode().SetValue(spec.track);
    movie_.clips.Connect(clip);
    return clip;
  }

  // Held by pointer, so that the addresses given to the movie and to the tests stay valid while
  // the vector grows.
  std::vector<std::unique_ptr<ClipNode>> clips_;
  MovieNode movie_;
};

TEST_F(Movie, TrackNumbersAreTruncatedAndClamped) {
  struct Case {
    float track;
    int expected;
  };
  // Fractions are cut towards zero, so 2.9 gives 2 and -0.5 gives 0; the rest is clamped to 0 to
  // 7, and NaN counts as 0.
  for (Case c : {Case{2.9f, 2}, Case{-1, 0}, Case{-0.5f, 0}, Case{12, 7}, Case{7.99f, 7}, Case{NAN, 0},
                 Case{INFINITY, 7}, Case{-INFINITY, 0}}) {
    ClipNode* clip = AddClip({0, 1, c.track});
    const auto& track = movie_.GetTrack(c.expected);
    // Clips of earlier cases stay connected and share tracks 0 and 7, so the clip is searched for
    // and the track not compared whole.
    EXPECT_NE(std::find(track.begin(), track.end(), clip), track.end()) << c.track;
  }
}

TEST_F(Movie, TracksAreSortedByStartTimeAndResortedOnChange) {
  ClipNode* late = AddClip({8, 4, 1});
  ClipNode* early = AddClip({0, 4, 1});
  EXPECT_EQ(movie_.GetTrack(1), (std::vector<ClipNode*>{early, late}));
  early->startTime.DefaultNode().SetValue(12);
  EXPECT_EQ(movie_.GetTrack(1), (std::vector<ClipNode*>{late, early}));
  FloatNode animatedTrack;
  animatedTrack.SetValue(3);
  late->track.Connect(&animatedTrack);
  EXPECT_EQ(movie_.GetTrack(3), (std::vector<ClipNode*>{late}));
}

TEST_F(Movie, LengthIsTheLatestClipEnd) {
  EXPECT_EQ(movie_.GetLength(), 0);
  // This clip ends at -8 + 4 = -4.
  AddClip({-8, 4, 0});
  EXPECT_EQ(movie_.GetLength(), 0) << "ends below zero count as zero";
  AddClip({0, 16, 0});
  AddClip({20, 4.5f, 5});
  EXPECT_EQ(movie_.GetLength(), 24.5f);
}

TEST_F(Movie, RemovedClipLeavesItsTrack) {
  ClipNode* clip = AddClip({0, 4, 2});
  movie_.clips.Disconnect(clip);
  EXPECT_TRUE(movie_.GetTrack(2).empty());
}

// The plain rule, read off the clips as they are: each track lists its
// clips in connection order, then sorted by start time, stably, NaN last.
std::vector<ClipNode*> PlainTrack(const MovieNode& movie, int index) {
  std::vector<ClipNode*> track;
  for (size_t i = 0; i < movie.clips.GetNodeCount(); ++i) {
    ClipNode* clip = movie.clips.Get(i);
    const float number = clip->track.GetValue();
    // NaN fails the comparison and lands on track 0. The minimum is taken before the cast, since
    // converting a float too large for an int is undefined.
    int at = number > -1.0f ? static_cast<int>(std::min(number, 7.0f)) : 0;
    if (at == index) track.push_back(clip);
  }
  std::stable_sort(track.begin(), track.end(), [](ClipNode* a, ClipNode* b) {
    const float sa = a->startTime.GetValue(), sb = b->startTime.GetValue();
    // A bare less-than is no valid ordering once NaN occurs. Here two NaNs count as equal and keep
    // their connection order.
    return !std::isnan(sa) && (std::isnan(sb) || sa < sb);
  });
  return track;
}

TEST_F(Movie, TracksAfterEveryChangeAreWhatThePlainRuleGives) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    MovieNode movie;
    std::vector<std::unique_ptr<ClipNode>> clips;
    FloatNode shared;
    // About one number in nine is NaN and the others are 0 to 5, so equal start times and shared
    // tracks come up often.
    auto number = [&] { return random() % 9 == 0 ? NAN : static_cast<float>(random() % 6); };
    for (int step = 0; step < 300; ++step) {
      // The first step has no clip to change yet, so it must add one.
      const uint32_t what = clips.empty() ? 0 : random() % 6;
      ClipNode* clip = clips.empty() ? nullptr : clips[random() % clips.size()].get();
      switch (what) {
        case 0:
          clips.push_back(std::make_unique<ClipNode>());
          clips.back()->startTime.DefaultNode().SetValue(number());
          clips.back()->track.DefaultNode().SetValue(number());
          movie.clips.Connect(clips.back().get());
          break;
        case 1: clip->startTime.DefaultNode().SetValue(number()); break;
        case 2: clip->track.DefaultNode().SetValue(number()); break;
        case 3: clip->startTime.Connect(random() % 2 ? &shared : nullptr); break;
        // One call changes the start time of every clip connected to the shared node at once.
        case 4: shared.SetValue(number()); break;
        // The clip may already be connected, or already gone, so repeated connects and disconnects
        // are covered too. The cast gives both branches the type void.
        default: random() % 2 ? movie.clips.Disconnect(clip) : (void)movie.clips.Connect(clip); break;
      }
      for (int track = 0; track < MovieNode::kTrackCount; ++track) {
        ASSERT_EQ(movie.GetTrack(track), PlainTrack(movie, track)) << "seed " << seed << " step " << step;
      }
    }
  }
}

}  // namespace
