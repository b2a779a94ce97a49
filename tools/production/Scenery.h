#pragma once

#include <string>
#include <vector>

#include "tools/production/Builder.h"

// Pieces both productions build from: the instanced pillars' vertex stubs
// and the placement of texts.
namespace production {

constexpr int kPillarSide = 12;

// The vertex stub of the pillars' solid pass, or of their shadow pass.
std::string PillarVertex(bool shadow);

struct PillarStubs {
  Id vertex, shadowVertex, fragment, shadowFragment;
};
// How far the pillars' lift steps over the 32 beats of a clip, and where
// their wave starts: a clip that goes on from another starts where it was.
struct PillarMotion {
  float liftFrom = 0, liftTo = 9;
  float waveFrom = 0;
  float stepBeats = 1;  // the lift steps this often: on the kicks
};
// The pillars' stubs, their spacing, a lift stepping up with the beat over
// 32 beats and a wave wired in; the caller colours `fragment`.
PillarStubs MakePillarStubs(Builder& b, float spacing, PillarMotion motion = {});
// A grid of kPillarSide x kPillarSide instances of `mesh`, drawn and
// casting shadows through the stubs.
Id PillarsDrawable(Builder& b, const PillarStubs& stubs, Id mesh);

// A ring of the rings scenes at (0, 10, 0), spinning and tilting over 64
// beats at a pace of its own: `index` from 0. `phaseBeats` starts it that
// many beats into its turn.
Id SpinningRing(Builder& b, Id mesh, Id material, int index, float phaseBeats = 0);
// The sphere at the rings' centre, swelling on every beat.
Id BeatingCore(Builder& b, Id mesh, Id material);
// Shakes `camera` on every snare, at the pace of the clip's own time.
void ShakeOnSnare(Builder& b, Id camera);
// Shakes `camera` with a spike at each of `beats`, in the clip's time.
void ShakeOnBeats(Builder& b, Id camera, const std::vector<float>& beats);
// Full-screen overlays: a white flash fading over a beat, and a fade to
// black over `beats`.
Id Flash(Builder& b);
Id FadeToBlack(Builder& b, float beats);

// An overlay's rect that covers the whole screen, in clip space.
constexpr V4 kWholeScreen{-1, -1, 2, 2};

// Texts are laid out for a 16:9 screen; the overlay keeps them in proportion
// on any other.
constexpr float kLayoutAspect = 16.0f / 9.0f;

// Keeps a text's proportions on a 16:9 screen: rect is (x, y, width, height)
// in clip space, centred on (x, y).
V4 TextRect(float centerX, float centerY, float width, float pixelsWide, float pixelsHigh);

}  // namespace production
