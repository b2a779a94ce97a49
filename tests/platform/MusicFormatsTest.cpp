#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Audio.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr size_t kOneMillisecond = kRate / 1000;
// The fixtures' bursts start at 0 s and 0.5 s at half of full scale.
constexpr size_t kSecondBurstFrame = kRate / 2;
constexpr int kOnsetLevel = 32767 / 2 / 4;

struct Format {
  const char* name;
  const char* file;
};

std::string FormatName(const testing::TestParamInfo<Format>& info) { return info.param.name; }

// The first frame from `from` on whose left channel reaches the onset level.
size_t Onset(const std::vector<int16_t>& stereo, size_t from) {
  for (size_t frame = from; frame * 2 < stereo.size(); ++frame) {
    if (std::abs(stereo[frame * 2]) >= kOnsetLevel) return frame;
  }
  return SIZE_MAX;
}

std::vector<int16_t> Decode(const fs::path& path, uint64_t fromFrame, std::string* reason) {
  std::vector<int16_t> stereo(kRate * 2);
  size_t bytes = platform::DecodeMusic(path.wstring(), kRate, fromFrame, reinterpret_cast<uint8_t*>(stereo.data()),
                                       stereo.size() * sizeof(int16_t), reason);
  stereo.resize(bytes / sizeof(int16_t));
  return stereo;
}

class MusicFormats : public testing::TestWithParam<Format> {};

// What the player plays at frame n is the file's sound at n / 44,100 s: the
// first burst on the first frame, whatever the format's own delay, and the
// second half a second on, whatever the file's sample rate.
TEST_P(MusicFormats, BurstsSoundWhereTheFileHasThem) {
  std::string reason;
  const fs::path path = fs::path(MUSIC_FIXTURES_DIR) / GetParam().file;
  ASSERT_TRUE(platform::CanDecodeMusic(path.wstring(), &reason)) << reason;
  std::vector<int16_t> stereo = Decode(path, 0, &reason);
  ASSERT_GT(stereo.size(), kRate) << reason;
  EXPECT_LE(Onset(stereo, 0), kOneMillisecond);
  const size_t second = Onset(stereo, kSecondBurstFrame - 10 * kOneMillisecond);
  EXPECT_GE(second + kOneMillisecond, kSecondBurstFrame);
  EXPECT_LE(second, kSecondBurstFrame + kOneMillisecond);
  // Both channels carry it, a mono file's too.
  EXPECT_GE(std::abs(stereo[second * 2 + 1]), kOnsetLevel / 2);
}

// A seek lands where the music's clock says, in every format.
TEST_P(MusicFormats, SeekingLandsOnTheFrameAskedFor) {
  std::string reason;
  const uint64_t from = kSecondBurstFrame - 5 * kOneMillisecond;
  std::vector<int16_t> stereo = Decode(fs::path(MUSIC_FIXTURES_DIR) / GetParam().file, from, &reason);
  ASSERT_FALSE(stereo.empty()) << reason;
  const size_t onset = Onset(stereo, 0);
  EXPECT_GE(onset + kOneMillisecond, 5 * kOneMillisecond);
  EXPECT_LE(onset, 6 * kOneMillisecond);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, MusicFormats,
                         testing::Values(Format{"Mp3", "burst.mp3"}, Format{"OggVorbis", "burst.ogg"},
                                         Format{"OggOpusAt48kHz", "burst.opus"}, Format{"Flac", "burst.flac"},
                                         Format{"MonoWavAt22kHz", "burst.wav"}),
                         FormatName);

TEST(MusicFormatsNamed, NotMusicIsRefusedWithAReasonThatListsTheFormats) {
  std::string reason;
  const fs::path path = fs::path(MUSIC_FIXTURES_DIR) / "make-bursts";
  EXPECT_FALSE(platform::CanDecodeMusic(path.wstring(), &reason));
  EXPECT_EQ(reason, "it is not audio the player can decode (MP3, Ogg Vorbis, Opus, FLAC or WAV)");
}

// SDL's rate converter overflowed its buffer size for a file claiming
// 13.5 MHz; rates no music is made at are refused before it is asked.
TEST(MusicFormatsNamed, ASampleRateNoMusicIsMadeAtIsRefused) {
  const fs::path path = fs::temp_directory_path() / "music-formats-13.5MHz.wav";
  {
    std::ofstream out(path, std::ios::binary);
    auto put = [&](uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    constexpr uint32_t kRate = 13500000, kDataBytes = 400;
    out << "RIFF";
    put(36 + kDataBytes, 4);
    out << "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    out << "data";
    put(kDataBytes, 4);
    for (uint32_t i = 0; i < kDataBytes; ++i) out.put(0);
  }
  std::string reason;
  EXPECT_FALSE(platform::CanDecodeMusic(path.wstring(), &reason));
  EXPECT_EQ(reason, "its sample rate of 13500000 Hz is not one the player converts (8000 to 384000)");
  fs::remove(path);
}

}  // namespace
