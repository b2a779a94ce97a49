#pragma once

#include <cstdint>
#include <vector>

#include "tools/music/Arrangement.h"

// The productions' music at 135 beats per minute in parts a listener
// follows (intro, build-up, drop, breakdown, build-up, second drop, finale),
// synthesised as interleaved stereo floats at 44100 Hz.
namespace music {

constexpr int kSampleRate = 44100;
std::vector<float> Render(const Arrangement& arrangement);
// Interleaved stereo floats to an MP3 file with LAME; false on failure.
bool EncodeMp3(const std::vector<float>& samples, const char* path);

}  // namespace music
