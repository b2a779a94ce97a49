/*
 * Adds ready-made pieces to a Builder's document and returns their Ids: instanced pillars,
 * spinning rings, camera shakes and full-screen overlays. Pillars take two calls: MakePillarStubs
 * wires the motion into the vertex stubs, the caller colours the fragment stub, and
 * PillarsDrawable joins them with a mesh. Motion is given as curves in the clip's beats.
 */
#include "tools/production/Scenery.h"

namespace production {

namespace {
SplineKey Linear(float time, float value) { return {time, value, true}; }
SplineKey Smooth(float time, float value) { return {time, value}; }
}  // namespace

// Both passes get their text here so that they share the same height and offset formulas; if these
// differed, the shadows would part from the pillars.
std::string PillarVertex(bool shadow) {
  std::string text = shadow ? ":name \"pillar shadow vertex\"\n" : ":name \"pillar vertex\"\n";
  text += ":param float spacing\n:param float lift\n:param float wave\n:input vec3 aPosition\n";
  if (!shadow) {
    text +=
        ":input vec2 aTexCoord\n:input vec3 aNormal\n:output vec3 vWorldPosition\n:output vec3 vNormal\n"
        ":output vec2 vTexCoord\n:output vec4 vShadowCoord\n:output vec3 vEye\n:global mat4 gTransformation\n"
        ":global mat4 gWorld\n:global mat4 gCamera\n";
  }
  text += ":global mat4 gSkylightTransformation\n";
  // Instance 30 of a 12-wide grid falls in cell (6, 2), which a spacing of 3.2 puts at (1.6,
  // -11.2). The hash of the cell gives a fixed seed, so a pillar keeps its size from frame to
  // frame. Adding 1 to y before scaling keeps the foot on the ground while the top rises.
  text += R"(// Instances stand on a square grid; each rises on the beat by its own phase.
SHADER {
  const int side = )" +
          std::to_string(kPillarSide) + R"(;
  ivec2 cell = ivec2(gl_InstanceID % side, gl_InstanceID / side);
  float seed = hash12(vec2(cell));
  float height = 1.0 + seed * 2.0 + lift * (0.5 + 0.5 * sin(wave * PI * 0.5 + seed * 2.0 * PI));
  vec2 offset = (vec2(cell) - float(side - 1) * 0.5) * spacing;
  vec4 position = vec4(aPosition.x + offset.x, (aPosition.y + 1.0) * height, aPosition.z + offset.y, 1.0);
)";
  if (shadow) {
    text += "  gl_Position = position * gSkylightTransformation;\n}\n";
  } else {
    // The texture coordinate grows with the height, so a texture repeats up the pillar instead of
    // stretching.
    text += R"(  vWorldPosition = (position * gWorld).xyz;
  vNormal = transformDirection(gWorld, aNormal);
  vTexCoord = aTexCoord * vec2(1.0, height);
  vShadowCoord = position * gSkylightTransformation;
  vEye = (vec4(0.0, 0.0, 0.0, 1.0) * inverse(gCamera)).xyz;
  gl_Position = position * gTransformation;
}
)";
  }
  return text;
}

PillarStubs MakePillarStubs(Builder& b, float spacing, PillarMotion motion) {
  PillarStubs stubs{b.Stub(PillarVertex(false), "pillar vertex"), b.Stub(PillarVertex(true), "pillar shadow vertex"),
                    b.Stub(b.ReadStub("material/solid/solidPass-fragment"), "pillar surface"),
                    b.Stub(b.ReadStub("material/solid/shadowPass-fragment"), "pillar shadow")};
  // One node per value feeds both vertex stubs, which keeps pillar and shadow in step.
  Id spacingValue = b.Float(spacing, "pillar spacing");
  Id lift = b.SteppedCurve({Linear(0, motion.liftFrom), Linear(32, motion.liftTo)}, motion.stepBeats, "stepping lift");
  // The wave advances 1 per beat and the shader repeats every 4, so 32 beats make eight whole
  // cycles.
  Id wave = b.Curve({Linear(0, motion.waveFrom), Linear(32, motion.waveFrom + 32)}, "wave");
  for (Id stub : {stubs.vertex, stubs.shadowVertex}) {
    b.Doc().Drive(stub, "spacing", spacingValue);
    b.Doc().Drive(stub, "lift", lift);
    b.Doc().Drive(stub, "wave", wave);
  }
  return stubs;
}

Id PillarsDrawable(Builder& b, const PillarStubs& stubs, Id mesh) {
  Id material = b.Doc().Add("Material", "pillars");
  b.Doc().Connect(material, "Solid Pass", b.Pass(stubs.vertex, stubs.fragment, kFaceCullFront, kNoBlending, "pillars"));
  b.Doc().Connect(material, "Shadow Pass",
                  b.Pass(stubs.shadowVertex, stubs.shadowFragment, kFaceCullBack, kAlphaBlending, "pillar shadows"));
  Id pillars = b.Object(mesh, material, {0, 0, 0});
  // Must equal the number of cells in the shader, whose side comes from the same constant: 12 * 12
  // = 144.
  b.Doc().Set(pillars, "Instances", static_cast<float>(kPillarSide * kPillarSide));
  return pillars;
}

Id SpinningRing(Builder& b, Id mesh, Id material, int index, float phaseBeats) {
  const float i = static_cast<float>(index);
  const float turn = index % 2 ? 12 : -9;
  // The phase adds the share of the turn already made: ring 1 at phase 32 starts at 0.7 + 12 * 32
  // / 64 = 6.7, where an unshifted one is at beat 32.
  const float spinFrom = i * 0.7f + turn * phaseBeats / 64, tiltFrom = 0.4f * i + 6 * phaseBeats / 64;
  Id ring = b.Object(mesh, material, {0, 10, 0});
  Id spin = b.Curve({Linear(0, spinFrom), Linear(64, spinFrom + turn)}, "spin");
  Id tilt = b.Curve({Linear(0, tiltFrom), Linear(64, tiltFrom + 6)}, "tilt");
  b.Doc().Drive(ring, "Rotate", b.Vector(tilt, spin, 0));
  return ring;
}

Id BeatingCore(Builder& b, Id mesh, Id material) {
  Id core = b.Object(mesh, material, {0, 10, 0});
  b.Doc().Drive(core, "Scale", b.SpikyCurve({Smooth(0, 0)}, {1, 0.6f, 0.4f, 3}, "core beat"));
  return core;
}

namespace {
// Shakes `camera` as far as `strength` says, at the pace of the clip's time.
void Shake(Builder& b, Id camera, Id strength) {
  b.Doc().Drive(camera, "Shake", strength);
  Id clipTime = b.Doc().Add("Scene Time", "ring time");
  b.Doc().Drive(camera, "ShakeTime", clipTime);
  b.Doc().Set(camera, "ShakeSpeed", 3.0f);
}
}  // namespace

void ShakeOnSnare(Builder& b, Id camera) {
  // The spikes come every 2 beats.
  Shake(b, camera, b.SpikyCurve({Smooth(0, 0.05f)}, {2, 0.5f, 0.5f, 3}, "snare shake"));
}

void ShakeOnBeats(Builder& b, Id camera, const std::vector<float>& beats) {
  // A spike as the beat spikes draw one, made of keys so that it lands on
  // the beats given rather than on multiples of an interval.
  constexpr float kRest = 0.05f, kPeak = 0.75f;
  std::vector<SplineKey> keys{Linear(0, kRest)};
  // Expects ascending beats at least 0.45 apart, or the keys' times would run backwards. Beat 1
  // gives keys at 0.99, 1, 1.1 and 1.45. A beat at 0 gets no lead-in key, as the first key is
  // already there; an empty list leaves a constant 0.05.
  for (float beat : beats) {
    if (beat > keys.back().time + 0.01f) keys.push_back(Linear(beat - 0.01f, kRest));
    keys.push_back(Linear(beat, kPeak));
    keys.push_back(Linear(beat + 0.1f, 0.4f));
    keys.push_back(Linear(beat + 0.45f, kRest));
  }
  Shake(b, camera, b.Curve(keys, "snare shake"));
}

Id Flash(Builder& b) {
  return b.Overlay("Flash", 0, kWholeScreen, {1, 1, 1, 1}, b.Curve({Linear(0, 0.8f), Linear(1, 0)}, "flash decay"));
}

Id FadeToBlack(Builder& b, float beats) {
  // Full black is reached only at `beats`, so the clip has to last that long.
  return b.Overlay("Fade to black", 0, kWholeScreen, {0, 0, 0, 1},
                   b.Curve({Smooth(0, 0), Smooth(beats, 1)}, "fade out"));
}

V4 TextRect(float centerX, float centerY, float width, float pixelsWide, float pixelsHigh) {
  // Clip space is 2 units both ways on a screen wider than high, hence the aspect factor: 360 by
  // 80 pixels at width 1.4 gives a height of 0.553.
  float height = width * pixelsHigh / pixelsWide * kLayoutAspect;
  return {centerX - width / 2, centerY - height / 2, width, height};
}

}  // namespace production
