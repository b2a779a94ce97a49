#include "tools/music/Arrangement.h"

namespace music {

const Arrangement kLattice{.build = 32,
                           .drop = 64,
                           .breakdown = 128,
                           .build2 = 160,
                           .drop2 = 160,
                           .finale = 224,
                           .drumsEnd = 224 + 16,
                           .leadLift = 256,  // never: the lead stays in its octave
                           .fade = 224,
                           .beats = 256,
                           .peak = 0.95};
// The showcase: a longer breakdown with its own build, a second drop twice
// as long whose lead climbs an octave halfway, a finale a step below it and
// an outro that fades with the pads.
// Peaks stay at 0.65, so the encoded file's true peak stays under -1 dBTP:
// its bright voices overshoot between samples once encoded.
const Arrangement kShowcase{.build = 32,
                            .drop = 64,
                            .breakdown = 128,
                            .build2 = 176,
                            .drop2 = 192,
                            .finale = 288,
                            .drumsEnd = 352,
                            .leadLift = 240,
                            .fade = 352,
                            .beats = 384,
                            .peak = 0.65,
                            .developed = true};

bool InDrop(const Arrangement& a, double beat) {
  return (beat >= a.drop && beat < a.breakdown) || (beat >= a.drop2 && beat < a.drumsEnd);
}

bool InBuild(const Arrangement& a, double beat) {
  return (beat >= a.build && beat < a.drop) || (beat >= a.build2 && beat < a.drop2);
}

std::vector<double> KickBeats(const Arrangement& a) {
  std::vector<double> beats;
  for (int beat = 0; beat < a.beats; ++beat) {
    if (InDrop(a, beat) || (InBuild(a, beat) && beat % 2 == 0)) beats.push_back(beat);
  }
  return beats;
}

std::vector<double> SnareBeats(const Arrangement& a) {
  std::vector<double> beats;
  for (int beat = 0; beat < a.beats; ++beat) {
    if (InDrop(a, beat) && beat % 2 == 1) beats.push_back(beat);
  }
  return beats;
}

}  // namespace music
