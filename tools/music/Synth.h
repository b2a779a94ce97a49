#pragma once

#include <cstdint>
#include <vector>

// The production's music: 256 beats at 135 beats per minute in six parts
// (intro, build-up, drop, breakdown, second drop, finale), synthesised as
// interleaved stereo floats at 44100 Hz.
namespace music {

constexpr int kSampleRate = 44100;
constexpr double kBeatsPerMinute = 135;
constexpr int kBeats = 256;

std::vector<float> Render();
// Interleaved stereo floats to an MP3 file with LAME; false on failure.
bool EncodeMp3(const std::vector<float>& samples, const char* path);

}  // namespace music
