#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/music/Synth.h"

namespace {

struct Ending {
  const char* name;
  const music::Arrangement* arrangement;
};

float LoudestIn(const std::vector<float>& samples, size_t first, size_t last) {
  float loudest = 0;
  for (size_t i = first; i < last; ++i) loudest = std::max(loudest, std::fabs(samples[i]));
  return loudest;
}

class MusicEnding : public ::testing::TestWithParam<Ending> {};

// The music lasts its beats, peaks where it is set to, and has faded to
// near silence by its last half beat, with the picture's fade to black.
TEST_P(MusicEnding, LastsItsBeatsAndFadesOutAtTheEnd) {
  const music::Arrangement& arrangement = *GetParam().arrangement;
  const std::vector<float> samples = music::Render(arrangement);
  const double seconds = arrangement.beats * 60.0 / music::kBeatsPerMinute;
  EXPECT_NEAR(static_cast<double>(samples.size()) / 2 / music::kSampleRate, seconds, 1.0 / music::kSampleRate);
  const float loudest = LoudestIn(samples, 0, samples.size());
  EXPECT_NEAR(loudest, arrangement.peak, 1e-3);
  const size_t halfBeat = static_cast<size_t>(30.0 / music::kBeatsPerMinute * music::kSampleRate) * 2;
  EXPECT_LT(LoudestIn(samples, samples.size() - halfBeat, samples.size()), loudest * 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Productions, MusicEnding,
                         ::testing::Values(Ending{"Lattice", &music::kLattice}, Ending{"Showcase", &music::kShowcase}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
