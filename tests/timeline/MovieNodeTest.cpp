#include "timeline/MovieNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/ValueNode.h"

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

  std::vector<std::unique_ptr<ClipNode>> clips_;
  MovieNode movie_;
};

TEST_F(Movie, TrackNumbersAreTruncatedAndClamped) {
  struct Case {
    float track;
    int expected;
  };
  for (Case c : {Case{2.9f, 2}, Case{-1, 0}, Case{-0.5f, 0}, Case{12, 7}, Case{7.99f, 7}, Case{NAN, 0},
                 Case{INFINITY, 7}, Case{-INFINITY, 0}}) {
    ClipNode* clip = AddClip({0, 1, c.track});
    const auto& track = movie_.GetTrack(c.expected);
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

}  // namespace
