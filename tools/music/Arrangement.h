#pragma once

#include <vector>

// Where the productions' music has its parts and its sounds, in beats at
// 135 beats per minute. The synthesiser plays from it, and the showcase's
// documents put their accents on the same beats, so picture and sound
// cannot drift apart.
namespace music {

constexpr double kBeatsPerMinute = 135;

// Where each part begins, in beats.
struct Arrangement {
  double build, drop, breakdown, build2, drop2, finale;
  double drumsEnd;  // the drums stop
  double leadLift;  // the lead climbs an octave from here to the fade
  double fade;      // everything fades out from here to the end
  int beats;
  double peak;  // the loudest sample
  // The showcase's own voices: a melody, chords that change over the piece,
  // a stereo image and a top end. Lattice plays without them.
  bool developed = false;
};

// Lattice: 256 beats, the second drop straight out of the breakdown.
extern const Arrangement kLattice;
// The showcase: 384 beats.
extern const Arrangement kShowcase;

bool InDrop(const Arrangement& a, double beat);
bool InBuild(const Arrangement& a, double beat);
// The beats a kick plays on, and those of the backbeat's snare (not the
// rolls into the drops), in order.
std::vector<double> KickBeats(const Arrangement& a);
std::vector<double> SnareBeats(const Arrangement& a);

}  // namespace music
