#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "tests/support/ScratchFolder.h"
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

class ProductionMusic : public ::testing::TestWithParam<Ending> {};

// The music lasts its beats, peaks where it is set to, and has faded to
// near silence by its last half beat, with the picture's fade to black.
TEST_P(ProductionMusic, LastsItsBeatsAndFadesOutAtTheEnd) {
  const music::Arrangement& arrangement = *GetParam().arrangement;
  const std::vector<float> samples = music::Render(arrangement);
  const double seconds = arrangement.beats * 60.0 / music::kBeatsPerMinute;
  EXPECT_NEAR(static_cast<double>(samples.size()) / 2 / music::kSampleRate, seconds, 1.0 / music::kSampleRate);
  const float loudest = LoudestIn(samples, 0, samples.size());
  EXPECT_NEAR(loudest, arrangement.peak, 1e-3);
  const size_t halfBeat = static_cast<size_t>(30.0 / music::kBeatsPerMinute * music::kSampleRate) * 2;
  EXPECT_LT(LoudestIn(samples, samples.size() - halfBeat, samples.size()), loudest * 0.05f);
}

// The energy of the sound's changes from sample to sample (its top end)
// over the first tenth of `beat`.
double TopEndAt(const std::vector<float>& samples, double beat) {
  const size_t first = static_cast<size_t>(beat * 60.0 / music::kBeatsPerMinute * music::kSampleRate);
  const size_t count = static_cast<size_t>(0.1 * 60.0 / music::kBeatsPerMinute * music::kSampleRate);
  double energy = 0;
  for (size_t i = first + 1; i < first + count && 2 * i + 1 < samples.size(); ++i) {
    const double change = samples[2 * i] + samples[2 * i + 1] - samples[2 * i - 2] - samples[2 * i - 1];
    energy += change * change;
  }
  return energy;
}

// The snare is heard on the beats the arrangement names, the ones the
// pictures accent: each cracks well above the kick on the beat after it.
TEST_P(ProductionMusic, PlaysItsSnareOnTheBeatsItsArrangementNames) {
  const music::Arrangement& arrangement = *GetParam().arrangement;
  const std::vector<float> samples = music::Render(arrangement);
  const std::vector<double> snares = music::SnareBeats(arrangement);
  ASSERT_FALSE(snares.empty());
  int quiet = 0;
  for (double beat : snares) {
    if (beat + 1 < arrangement.drumsEnd && !(TopEndAt(samples, beat) > 3 * TopEndAt(samples, beat + 1))) ++quiet;
  }
  EXPECT_EQ(quiet, 0) << "snares no louder in the top end than the beat after them, of " << snares.size();
}

INSTANTIATE_TEST_SUITE_P(Productions, ProductionMusic,
                         ::testing::Values(Ending{"Lattice", &music::kLattice}, Ending{"Showcase", &music::kShowcase}),
                         [](const auto& info) { return std::string(info.param.name); });

// The MP3 the tool writes, decoded as the player plays it: a click comes
// at its own sample, not behind the encoder's delay, and the music ends
// where it ends, without the encoder's padding.
TEST(MusicFile, TheDecodedMusicStartsWithItsFirstSample) {
  constexpr size_t kFrames = music::kSampleRate;  // one second
  constexpr size_t kClick = 4410;
  std::vector<float> samples(kFrames * 2, 0.0f);
  for (size_t i = kClick; i < kClick + 40; ++i) samples[2 * i] = samples[2 * i + 1] = 0.8f;
  const std::filesystem::path folder = MakeScratchFolder("music_file");
  const std::filesystem::path file = folder / "click.mp3";
  ASSERT_TRUE(music::EncodeMp3(samples, file.string().c_str()));
  std::vector<uint8_t> decoded(kFrames * 2 * 4);
  std::string reason;
  const size_t bytes =
      platform::DecodeMusic(file.wstring(), music::kSampleRate, 0, decoded.data(), decoded.size(), &reason);
  std::filesystem::remove_all(folder);
  ASSERT_GT(bytes, 0u) << reason;
  size_t loud = 0;
  for (size_t frame = 0; frame < bytes / 4; ++frame) {
    int16_t left;
    std::memcpy(&left, &decoded[frame * 4], sizeof left);
    if (std::abs(left) > 8000) {
      loud = frame;
      break;
    }
  }
  EXPECT_NEAR(static_cast<double>(loud), static_cast<double>(kClick), 2.0) << "samples of delay before the click";
  EXPECT_EQ(bytes / 4, kFrames) << "frames decoded, padding included";
}

}  // namespace
