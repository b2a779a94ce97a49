/*
 * Plays MP3s through platform::AudioOutput into SDL's disk driver and measures the raw samples
 * that land in a file. The suite's set-up points SDL at a scratch folder, writes two WAV files and
 * has the lame program turn them into MP3s. The playing tests open the output, wait until enough
 * bytes have gone out, close it, and then count sign changes or look for clicks in out.raw. The
 * remaining tests check that a missing file or an unknown device yields stream 0.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/Audio.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr double kToneHz = 441.0;
constexpr double kPi = 3.14159265358979;
// A quarter of a second at 44100 frames a second, far past the 40 samples of the first click.
constexpr int64_t kClick = 11025;

// Puts the lowest byte first, whatever the machine's own order: 176400 is 0x0002B110 and goes out
// as 10 B1 02 00.
void WriteLittleEndian(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The left channel of what SDL's disk driver received, from the first
// sample the device played.
std::vector<int16_t> LeftChannelPlayed(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<int16_t> left;
  // One stereo frame, left sample then right. A read that comes up short at the file's end fails,
  // so a cut last frame is dropped.
  int16_t frame[2];
  while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) left.push_back(frame[0]);
  return left;
}

// One second of a stereo sine tone as a 16-bit WAV file, or of silence with
// clicks of 40 samples at its start and at `click`.
void WriteToneWav(const fs::path& path, int64_t click = -1) {
  std::ofstream out(path, std::ios::binary);
  const uint32_t frames = kRate, dataBytes = frames * 4;
  out << "RIFF";
  // The RIFF size leaves out its own 8-byte header: 36 bytes from WAVE through the data chunk's
  // header, plus the samples.
  WriteLittleEndian(out, 36 + dataBytes, 4);
  out << "WAVEfmt ";
  WriteLittleEndian(out, 16, 4);
  // Format 1 is plain PCM; then come the channels, frames a second, bytes a second, bytes a frame
  // and bits a sample.
  WriteLittleEndian(out, 1, 2);
  WriteLittleEndian(out, 2, 2);
  WriteLittleEndian(out, kRate, 4);
  WriteLittleEndian(out, kRate * 4, 4);
  WriteLittleEndian(out, 4, 2);
  WriteLittleEndian(out, 16, 2);
  out << "data";
  WriteLittleEndian(out, dataBytes, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    auto sample = static_cast<int16_t>(16000 * std::sin(2 * kPi * kToneHz * i / kRate));
    // The default click of -1 keeps the sine; a click of 0 or more replaces it entirely.
    if (click >= 0) sample = (i < 40 || (i >= click && i < click + 40)) ? 26000 : 0;
    WriteLittleEndian(out, static_cast<uint16_t>(sample), 2);
    WriteLittleEndian(out, static_cast<uint16_t>(sample), 2);
  }
}

// Plays through SDL's disk driver, which writes what the device receives to
// a file, so decoding and output are checked for real.
class AudioOutputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new fs::path(MakeScratchFolder("audio"));
    // SDL reads both variables when its audio starts, so they must be set before a test opens the
    // output.
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", (*folder_ / "out.raw").string().c_str(), 1);
    WriteToneWav(*folder_ / "tone.wav");
    WriteToneWav(*folder_ / "click.wav", kClick);
    // One failed encoding clears the flag for good, and the tests that need an MP3 then skip
    // instead of failing.
    toneMade_ = true;
    for (const char* name : {"tone", "click"}) {
      std::string command = "lame --quiet -b 128 '" + (*folder_ / (std::string(name) + ".wav")).string() + "' '" +
                            (*folder_ / (std::string(name) + ".mp3")).string() + "'";
      toneMade_ = toneMade_ && std::system(command.c_str()) == 0;
    }
  }
  static constexpr const char* kNoTone = "lame makes the test's MP3, and it does not run here (Windows under Wine)";
  static void TearDownTestSuite() {
    fs::remove_all(*folder_);
    delete folder_;
  }
  static fs::path* folder_;
  static bool toneMade_;
};

fs::path* AudioOutputTest::folder_ = nullptr;
bool AudioOutputTest::toneMade_ = false;

TEST_F(AudioOutputTest, DecodedMusicReachesTheDevice) {
  if (!toneMade_) GTEST_SKIP() << kNoTone;
  std::vector<platform::AudioDevice> devices = platform::AudioOutput::ListDevices();
  ASSERT_FALSE(devices.empty());
  EXPECT_TRUE(devices[0].enabled);
  {
    platform::AudioOutput audio;
    ASSERT_TRUE(audio.Open(1, kRate));
    auto stream = audio.CreateStreamFromFile((*folder_ / "tone.mp3").wstring());
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(audio.SecondsToBytes(stream, 0.5), 22050u * platform::AudioOutput::kSampleBytes);
    EXPECT_TRUE(audio.SetPosition(stream, audio.SecondsToBytes(stream, 0.0)));
    EXPECT_TRUE(audio.Play(stream));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Three quarters of a second, past the 0.6 seconds that the checks below reach; the deadline
    // ends the wait if the device stalls.
    const uint64_t wanted = static_cast<uint64_t>(kRate) * platform::AudioOutput::kSampleBytes * 3 / 4;
    while (audio.BytesPlayed(stream) < wanted && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    audio.Close();
  }
  std::ifstream in(*folder_ / "out.raw", std::ios::binary);
  std::vector<int16_t> samples;
  int16_t sample;
  while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
  // Half a second of left-channel samples, after the encoder's start delay.
  const size_t first = 2 * kRate / 10, end = first + kRate;
  // In interleaved samples, first is 8820 and end is 52920, which is 0.1 to 0.6 seconds at two
  // samples a frame.
  ASSERT_GE(samples.size(), end);
  int crossings = 0, loud = 0;
  for (size_t i = first + 2; i < end; i += 2) {
    // Steps of two stay on the left channel. A sine changes sign twice a period, so 441 Hz over
    // half a second gives about 441 changes, the same number as its pitch.
    if ((samples[i - 2] < 0) != (samples[i] < 0)) ++crossings;
    // A sine spends two thirds of its time beyond half its peak, so about 14700 of these 22050
    // samples should pass, well over the 5512 asked for.
    if (std::abs(samples[i]) > 8000) ++loud;
  }
  EXPECT_GT(loud, kRate / 8) << "the tone arrives at its level";
  EXPECT_NEAR(crossings, kToneHz, kToneHz * 0.05) << "and at its pitch";
}

// Played in real time, an MP3 with its encoder's LAME header sounds its
// first sample first. The device plays whole buffers of silence until the
// music starts, so its first click falls on a buffer's start, not the
// encoder's delay after it; the second follows at its own distance.
TEST_F(AudioOutputTest, TheFirstSampleIsHeardFirst) {
  if (!toneMade_) GTEST_SKIP() << kNoTone;
  {
    platform::AudioOutput audio;
    ASSERT_TRUE(audio.Open(1, kRate));
    auto stream = audio.CreateStreamFromFile((*folder_ / "click.mp3").wstring());
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(audio.Play(stream));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const uint64_t wanted = static_cast<uint64_t>(kRate) * platform::AudioOutput::kSampleBytes / 2;
    while (audio.BytesPlayed(stream) < wanted && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    audio.Close();
  }
  const std::vector<int16_t> left = LeftChannelPlayed(*folder_ / "out.raw");
  // Gives the index of the first sample past half the clicks' level of 26000, or the recording's
  // length if there is none. Clamping the start keeps the iterator within the vector.
  auto loud = [&](size_t from) {
    auto found = std::find_if(left.begin() + static_cast<std::ptrdiff_t>(std::min(from, left.size())), left.end(),
                              [](int16_t sample) { return std::abs(sample) > 13000; });
    return static_cast<int64_t>(found - left.begin());
  };
  const int64_t first = loud(0);
  const int64_t buffer = platform::AudioOutput::kBufferFrames;
  const int64_t intoBuffer = first % buffer;
  // Measures to the nearest buffer edge on either side: with buffers of 1024 frames, a click at
  // 2047 would be 1 away, not 1023.
  EXPECT_LE(std::min(intoBuffer, buffer - intoBuffer), 3) << "the first click at " << first;
  // Searching from 1000 samples on skips the rest of the first click, so the next hit is the
  // second.
  EXPECT_NEAR(static_cast<double>(loud(static_cast<size_t>(first) + 1000) - first), static_cast<double>(kClick), 3.0);
}

TEST_F(AudioOutputTest, MissingFileGivesAnInvalidStreamThatDoesNothing) {
  platform::AudioOutput audio;
  ASSERT_TRUE(audio.Open(1, kRate));
  auto stream = audio.CreateStreamFromFile((*folder_ / "absent.mp3").wstring());
  EXPECT_EQ(stream, 0u);
  EXPECT_FALSE(audio.SetPosition(stream, 0));
  EXPECT_FALSE(audio.Play(stream));
}

TEST_F(AudioOutputTest, UnknownDeviceCannotBeOpened) {
  if (!toneMade_) GTEST_SKIP() << kNoTone;
  platform::AudioOutput audio;
  EXPECT_FALSE(audio.Open(99, kRate));
  // The file itself is playable, so the 0 comes from the output that did not open.
  EXPECT_EQ(audio.CreateStreamFromFile((*folder_ / "tone.mp3").wstring()), 0u);
}

}  // namespace
