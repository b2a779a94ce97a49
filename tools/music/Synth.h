#pragma once

#include <cstdint>
#include <vector>

// The productions' music at 135 beats per minute in parts a listener
// follows (intro, build-up, drop, breakdown, build-up, second drop, finale),
// synthesised as interleaved stereo floats at 44100 Hz.
namespace music {

constexpr int kSampleRate = 44100;
constexpr double kBeatsPerMinute = 135;

// Where each part begins, in beats.
struct Arrangement {
  double build, drop, breakdown, build2, drop2, finale;
  double drumsEnd;  // the drums stop
  double leadLift;  // the lead climbs an octave from here to the fade
  double fade;      // everything fades out from here to the end
  int beats;
  double peak;  // the loudest sample
};

// Lattice: 256 beats, the second drop straight out of the breakdown.
extern const Arrangement kLattice;
// The showcase: 384 beats.
extern const Arrangement kShowcase;

std::vector<float> Render(const Arrangement& arrangement);
// Interleaved stereo floats to an MP3 file with LAME; false on failure.
bool EncodeMp3(const std::vector<float>& samples, const char* path);

}  // namespace music
