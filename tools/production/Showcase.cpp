// Spectrum, the production the player shows first: seven scenes, each with
// its own palette and light, cut to 384 beats of music.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/docbuilder/Geometry.h"
#include "tools/music/Arrangement.h"
#include "tools/production/Builder.h"
#include "tools/production/Production.h"
#include "tools/production/Scenery.h"

namespace production {

namespace {

// The edit, in beats: it cuts where the music's parts begin.
const music::Arrangement& kMusic = music::kShowcase;
constexpr float kIntro = 0;
const float kBuild = static_cast<float>(kMusic.build), kDrop = static_cast<float>(kMusic.drop),
            kBreakdown = static_cast<float>(kMusic.breakdown), kBuild2 = static_cast<float>(kMusic.build2),
            kDrop2 = static_cast<float>(kMusic.drop2), kFinale = static_cast<float>(kMusic.finale),
            kEnd = static_cast<float>(kMusic.beats);
// The dunes' patch, and the plain that carries them to the horizon.
constexpr float kDunesHalfSize = 160, kPlainHalfSize = 1500, kDunesLift = 5;
constexpr float kFarZ = 3000;
constexpr float kPi = 3.14159265f;
constexpr int kTitleScale = 20, kTitlePadding = 24;
constexpr int kCreditsScale = 8, kCreditsPadding = 12;

// The third field marks the key as linear; Smooth leaves it at its default. One curve may mix the
// two, as the tunnel's travel does.
SplineKey Linear(float time, float value) { return {time, value, true}; }
SplineKey Smooth(float time, float value) { return {time, value}; }

// A stretch of the movie: where a clip starts and how long it lasts.
struct Span {
  float start, length;
};

// The height stays within 3 + 1.4 + 0.5 = 4.9 either way of zero and is 0.5 at the origin.
// DaybreakScene lowers the mesh by 4 and SunsetScene by 6.
float Dunes(float x, float z) {
  return 3.0f * std::sin(x * 0.09f) * std::cos(z * 0.07f) + 1.4f * std::sin(x * 0.27f + z * 0.19f) +
         0.5f * std::cos(z * 0.47f - x * 0.21f);
}

// The dunes lifted above the plain, settling onto it towards the patch's
// edge, so no edge shows against the sky.
float DunesOnThePlain(float x, float z) {
  const float fromEdge = kDunesHalfSize - std::max(std::fabs(x), std::fabs(z));
  const float settle = std::clamp(fromEdge / (0.35f * kDunesHalfSize), 0.0f, 1.0f);
  return (Dunes(x, z) + kDunesLift) * settle * settle * (3 - 2 * settle);
}

// The snares' beats in the time of a scene shown by `clips`: every clip of
// it must see them at the same beats of its own, or the scene would shake
// off the snare in some of them.
std::vector<float> SnaresIn(const std::vector<Span>& clips, const std::string& scene) {
  const std::vector<double> snares = music::SnareBeats(kMusic);
  std::vector<float> beats;
  for (const Span& clip : clips) {
    for (double snare : snares) {
      const float beat = static_cast<float>(snare) - clip.start;
      if (beat >= 0 && beat < clip.length) beats.push_back(beat);
    }
  }
  std::sort(beats.begin(), beats.end());
  beats.erase(std::unique(beats.begin(), beats.end()), beats.end());
  for (const Span& clip : clips) {
    for (float beat : beats) {
      if (beat < clip.length && !std::binary_search(snares.begin(), snares.end(), double{clip.start + beat})) {
        throw std::runtime_error(scene + ": its clips hear the snare on different beats of their own; start them " +
                                 "an even number of beats apart");
      }
    }
  }
  return beats;
}

// The tunnel's distance flown by a beat of the movie: it speeds up through
// the second build-up and holds its speed through the drop, whichever
// clip shows it.
float TunnelTravel(float beat) {
  constexpr float kCruise = 1.25f, kFull = 3.0f;
  // The speed eases from cruise to full along a smoothstep over the
  // build-up, whose integral from 0 to t is t^3 - t^4 / 2.
  const float build = kDrop2 - kBuild2, flown = std::max(beat - kBuild2, 0.0f);
  const float t = std::min(flown / build, 1.0f);
  return kCruise * flown +
         (kFull - kCruise) * (build * (t * t * t - t * t * t * t / 2) + std::max(flown - build, 0.0f));
}

// A colour of the rainbow, hue from 0 to 1, fully saturated.
V4 Hue(float hue) {
  // A channel is full for a third of the hue circle, ramps at both sides and is clamped to 0 to 1;
  // the offset shifts it round. For hue 1/3, red gives |2 - 3| - 1 = 0, green |0 - 3| - 1 = 2,
  // clamped to 1, and blue |4 - 3| - 1 = 0: pure green. Hue 1 wraps through fmod to the red of hue
  // 0.
  auto channel = [hue](float offset) {
    float x = std::fabs(std::fmod(hue * 6 + offset, 6.0f) - 3) - 1;
    return std::fmin(std::fmax(x, 0.0f), 1.0f);
  };
  return {channel(0), channel(4), channel(2), 1};
}

// A gradient sky with a sun; "stripes" cuts bands into the lower half of
// the sun, as on a synthwave poster. Alpha carries the sun's glow.
const char* const kSkyFragment = R"(:name "sky"
:param vec3 zenith
:param vec3 horizon
:param vec3 ground
:param vec3 sunDirection
:param vec3 sunColor
:param float sunSize
:param float stripes
:input vec2 vScreen
:input vec3 vRay
:output vec4 GBufferTargetA
SHADER {
  vec3 d = normalize(vRay);
  vec3 color = mix(horizon, zenith, pow(saturate(d.y), 0.55));
  color = mix(color, ground, smoothstep(0.0, 0.2, -d.y));
  vec3 toSun = normalize(sunDirection);
  float s = max(dot(d, toSun), 0.0);
  float edge = cos(max(sunSize, 0.001));
  float disc = smoothstep(edge, edge + 0.0015, s);
  if (stripes > 0.0) {
    // Bands below the sun's centre, softened by their own width on screen.
    float x = (toSun.y - d.y) * stripes;
    float w = fwidth(x);
    float band = smoothstep(0.35 - w, 0.35 + w, fract(x)) * smoothstep(0.0, 0.2, x) + step(x, 0.0);
    disc *= saturate(band);
  }
  color = mix(color, sunColor, disc) + sunColor * pow(s, 40.0) * 0.35;
  GBufferTargetA = vec4(color, 1.0 - disc * 0.7);
}
)";

// The classic demo tunnel: a checkerboard tube flying past, dark in its
// depth and lit by a pulse from its far end. Squares smaller than a pixel
// fade to their mean, so the far end never shimmers.
const char* const kTunnelFragment = R"(:name "tunnel"
:param float travel
:param float twist
:param float pulse
:param vec3 colorA
:param vec3 colorB
:input vec2 vScreen
:global vec2 gRenderTargetSize
:output vec4 GBufferTargetA

// 1 on the first half of each unit, 0 on the second, edges a pixel wide.
float squares(float x) {
  float w = fwidth(x);
  float edge = smoothstep(0.25 - w, 0.25 + w, abs(fract(x) - 0.5));
  return mix(edge, 0.5, saturate(w * 2.0 - 0.5));
}

SHADER {
  vec2 p = (vScreen - 0.5) * vec2(gRenderTargetSize.x / gRenderTargetSize.y, 1.0);
  float r = max(length(p), 0.002);
  float depth = 0.6 / r;
  float along = depth + travel;
  float around = atan(p.y, p.x) * 8.0 / PI + twist;
  float checker = abs(squares(along) - squares(around * 0.5));
  vec3 color = mix(colorA, colorB, checker);
  float near = exp(-depth * 0.12);
  color = color * near + colorB * (0.03 + 0.8 * pulse) * (1.0 - near);
  GBufferTargetA = vec4(color, 1.0 - 0.6 * saturate(pulse * (1.0 - near)));
}
)";

// A kaleidoscope of plasma in a cosine palette, six mirrored wedges.
const char* const kKaleidoscopeFragment = R"(:name "kaleidoscope"
:param float time
:param float pulse
:param float hueShift
:input vec2 vScreen
:global vec2 gRenderTargetSize
:output vec4 GBufferTargetA
SHADER {
  vec2 p = (vScreen - 0.5) * vec2(gRenderTargetSize.x / gRenderTargetSize.y, 1.0) * 2.4;
  float r = length(p);
  float wedge = PI / 6.0;
  float a = mod(atan(p.y, p.x), 2.0 * wedge);
  a = abs(a - wedge);
  vec2 q = r * vec2(cos(a), sin(a));
  float v = sin(q.x * 5.0 + time) + sin(q.y * 7.0 - time * 1.3) + sin((q.x + q.y) * 4.0 + time * 0.7) +
            sin(r * 6.0 - time * 2.0);
  vec3 color = 0.5 + 0.5 * cos(2.0 * PI * (v * 0.12 + hueShift + vec3(0.0, 0.33, 0.67)));
  color *= 0.45 + 0.4 * smoothstep(1.8, 0.2, r) + pulse * 0.2;
  GBufferTargetA = vec4(color, 1.0 - saturate(pulse * 0.4));
}
)";

// A text's texture and its size in texels, which its place on screen keeps.
struct Text {
  Id texture;
  int width, height;
};

// The size is read from the image just drawn, so a change of text, scale or padding carries
// through to TitleRect with no sums to redo by hand.
Text MakeText(Builder& b, const std::string& text, int scale, int padding, const std::string& name) {
  docbuilder::Image image = docbuilder::TextImage(text, scale, padding);
  return {b.Texture(image, "RGBA8", name), image.width, image.height};
}

// Black at the corners, clear in the middle: the picture's darkest tones.
docbuilder::Image VignetteImage(int size) {
  docbuilder::Image image{size, size, std::vector<float>(static_cast<size_t>(size) * size * 4, 0.0f)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float u = (x + 0.5f) / size - 0.5f, v = (y + 0.5f) / size - 0.5f;
      const float r = std::sqrt(u * u + v * v) / std::sqrt(0.5f);
      const float t = std::clamp((r - 0.5f) / 0.45f, 0.0f, 1.0f);
      image.At(x, y)[3] = 0.98f * t * t * (3 - 2 * t);
    }
  }
  return image;
}

// A soft dark band for a text to stand on, whatever is behind it.
docbuilder::Image BackingImage(int width, int height) {
  docbuilder::Image image{width, height, std::vector<float>(static_cast<size_t>(width) * height * 4, 0.0f)};
  auto ramp = [](float distance) { return std::clamp(distance / 0.25f, 0.0f, 1.0f); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float u = (x + 0.5f) / width, v = (y + 0.5f) / height;
      const float across = ramp(std::min(u, 1 - u) * 2), up = ramp(std::min(v, 1 - v) * 2);
      image.At(x, y)[3] = 0.9f * across * up;
    }
  }
  return image;
}

struct Assets {
  Id dunes, plain, sphere, smallSphere, ring, bigRing, pillar, floor;
  Id sand, neonGrid, tealGrid, vignette, backing;
  Text title, credits, farewell;
};

Assets MakeAssets(Builder& b) {
  Assets a{};
  a.dunes = b.Mesh(docbuilder::Terrain(kDunesHalfSize, 128, DunesOnThePlain), "dunes");
  a.plain = b.Mesh(docbuilder::Terrain(kPlainHalfSize, 1, [](float, float) { return -0.05f; }), "plain");
  a.sphere = b.Mesh(docbuilder::Sphere(3, 32, 16), "sphere");
  a.smallSphere = b.Mesh(docbuilder::Sphere(1.4f, 24, 12), "small sphere");
  a.ring = b.Mesh(docbuilder::Torus(8, 0.8f, 64, 12), "ring");
  a.bigRing = b.Mesh(docbuilder::Torus(16, 1.2f, 96, 12), "big ring");
  a.pillar = b.Mesh(docbuilder::Box({0.9f, 1, 0.9f}), "pillar");
  a.floor = b.Mesh(docbuilder::Terrain(400, 1, [](float, float) { return 0.0f; }), "floor");
  a.sand = b.Texture(docbuilder::NoiseImage(128, 5, 4, {0.55f, 0.3f, 0.5f}, {1.0f, 0.75f, 0.7f}, 11), "RGBA8", "sand");
  a.neonGrid = b.Texture(docbuilder::GridGlowImage(64, 4, {1.6f, 0.25f, 1.3f}, 3.0f), "RGBA16F", "neon grid");
  a.tealGrid = b.Texture(docbuilder::GridGlowImage(64, 4, {0.1f, 1.2f, 1.1f}, 2.0f), "RGBA16F", "teal grid");
  a.title = MakeText(b, "SPECTRUM", kTitleScale, kTitlePadding, "title");
  a.credits = MakeText(b, "CODE MUSIC PIXELS: THE LATTICE CREW", kCreditsScale, kCreditsPadding, "credits");
  a.farewell = MakeText(b, "THANK YOU FOR WATCHING", kCreditsScale, kCreditsPadding, "farewell");
  a.vignette = b.Texture(VignetteImage(256), "RGBA8", "vignette");
  a.backing = b.Texture(BackingImage(128, 32), "RGBA8", "text backing");
  return a;
}

// The scenes fill this by position, so the order of the fields matters. sunSize is the disc's
// radius as an angle in radians, since the shader compares against its cosine. With stripes at 0
// the shader skips the bands.
struct Sky {
  V3 zenith, horizon, ground, sunDirection, sunColor;
  float sunSize = 0.06f;
  float stripes = 0;
};

// Backdrop hands the stub's Id back through fragment, so the parameters can be set only after that
// call, and their names must match the :param lines of kSkyFragment. The shader normalises
// sunDirection: its length does not count, but it must not be zero.
Id SkyDrawable(Builder& b, const Sky& sky, const std::string& name) {
  Id fragment = 0;
  Id drawable = b.Backdrop(kSkyFragment, name, &fragment);
  b.Doc().Set(fragment, "zenith", sky.zenith);
  b.Doc().Set(fragment, "horizon", sky.horizon);
  b.Doc().Set(fragment, "ground", sky.ground);
  b.Doc().Set(fragment, "sunDirection", sky.sunDirection);
  b.Doc().Set(fragment, "sunColor", sky.sunColor);
  b.Doc().Set(fragment, "sunSize", sky.sunSize);
  b.Doc().Set(fragment, "stripes", sky.stripes);
  return drawable;
}

// Needs a scene that already exists, so it is called after Scene. The colour is held in a node of
// its own that drives the property, while the ambient factor is set directly.
void Light(Builder& b, Id scene, V3 color, float ambient) {
  Id light = b.Doc().Add("Vec3", "light colour");
  b.Doc().Vec3Value(light, color);
  b.Doc().Drive(scene, "Skylight color", light, V3{1, 1, 1});
  b.Doc().Set(scene, "Ambient factor", ambient);
}

// The dunes and the plain they settle onto, the plain at height `y`, in
// one colour and texture.
void AddDunes(Builder& b, const Assets& a, V4 color, float y, std::vector<Id>& drawables) {
  constexpr float kTilesPerUnit = 3.0f / 90;  // the sand's tiles, 7.5 units wide
  drawables.push_back(b.Object(a.dunes, b.Solid(color, 0, 0.15f, a.sand, kTilesPerUnit * kDunesHalfSize), {0, y, 0}));
  drawables.push_back(b.Object(a.plain, b.Solid(color, 0, 0.15f, a.sand, kTilesPerUnit * kPlainHalfSize), {0, y, 0}));
}

// Daybreak: violet dunes under an orange dawn, gold spheres bobbing over them.
Id DaybreakScene(Builder& b, const Assets& a) {
  const Sky sky{{0.02f, 0.0f, 0.12f}, {0.75f, 0.2f, 0.04f}, {0.2f, 0.04f, 0.15f},
                {0, 0.2f, -1},        {1.0f, 0.7f, 0.3f},   0.07f};
  std::vector<Id> drawables{SkyDrawable(b, sky, "dawn sky")};
  AddDunes(b, a, {0.6f, 0.18f, 0.55f, 1}, -4 - kDunesLift, drawables);
  constexpr int kSpheres = 8;
  for (int i = 0; i < kSpheres; ++i) {
    float angle = i * 2 * kPi / kSpheres;
    Id bob = b.NoisyCurve({Smooth(0, 5 + i * 0.5f), Smooth(32, 8 + i * 0.5f)}, 1.5f, 3 + i * 0.4f, "bob");
    Id sphere = b.Object(a.sphere, b.Solid({1.0f, 0.5f + i * 0.05f, 0.05f, 1}, 0.2f, 0.8f), {0, 0, 0}, {0, 0, 0}, 0.5f);
    b.Doc().Drive(sphere, "Move", b.Vector(b.Float(std::cos(angle) * 16), bob, b.Float(std::sin(angle) * 16)));
    drawables.push_back(sphere);
  }
  Id camera = b.Camera(b.Curve({Smooth(0, 80), Smooth(32, 42)}), b.Curve({Smooth(0, 0.1f), Smooth(32, 0.28f)}),
                       b.Curve({Linear(0, -0.5f), Linear(32, 0.4f)}), {0, 4, 0});
  b.Doc().Set(camera, "Far Z", kFarZ);
  Id scene = b.Scene("Daybreak", camera, drawables, sky.sunDirection);
  Light(b, scene, {1.0f, 0.75f, 0.55f}, 0.3f);
  b.Doc().Set(scene, "Shadow map size", V3{80, 80, 90});
  return scene;
}

// Neon: pillars of `color` stepping up with the kicks on a magenta grid,
// under a striped sun. `motion` carries on the lift of an earlier clip; the
// camera comes round by `yaw` more.
Id NeonScene(Builder& b, const Assets& a, PillarMotion motion, float yaw, const std::string& name,
             V4 color = {0.05f, 0.6f, 1.0f, 1}) {
  PillarStubs stubs = MakePillarStubs(b, 3.4f, motion);
  b.Doc().Set(stubs.fragment, "baseColor", color);
  b.Doc().Set(stubs.fragment, "specular", 0.6f);
  b.Doc().Set(stubs.fragment, "textureScale", 1.0f);  // no texture: set so that no slot is left to chance
  b.Doc().Drive(stubs.fragment, "emissive",
                b.SpikyCurve({Smooth(0, 0.05f)}, {motion.stepBeats, 0.8f, 0.4f, 2}, "pillar pulse"));
  Id pillars = PillarsDrawable(b, stubs, a.pillar);
  Id floor = b.Object(a.floor, b.Solid({0.35f, 0.1f, 0.45f, 1}, 0.15f, 0.3f, a.neonGrid, 8), {0, 0, 0});
  const Sky sky{
      {0.01f, 0.0f, 0.08f}, {0.7f, 0.08f, 0.4f}, {0.12f, 0.01f, 0.16f}, {0, 0.2f, -1}, {1.0f, 0.5f, 0.08f}, 0.2f, 25};
  Id camera = b.Camera(b.Curve({Smooth(0, 75), Smooth(32, 48)}), b.Curve({Smooth(0, 0.08f), Smooth(32, 0.35f)}),
                       b.Curve({Linear(0, yaw - 0.3f), Linear(32, yaw + 0.3f)}), {0, 6, 0});
  Id scene = b.Scene(name, camera, {SkyDrawable(b, sky, "neon sky"), floor, pillars}, sky.sunDirection);
  Light(b, scene, {1.0f, 0.6f, 0.9f}, 0.3f);
  b.Doc().Set(scene, "Shadow map size", V3{50, 50, 60});
  return scene;
}

// Rings: rings of four colours flaring on every kick over a teal grid, with
// a camera shaken on every snare of `clips`, the clips that show it. The
// rings start `phaseBeats` into their turn.
Id RingsScene(Builder& b, const Assets& a, float yaw, const std::string& name, const std::vector<Span>& clips,
              float phaseBeats = 0) {
  Id pulse = b.SpikyCurve({Smooth(0, 0.05f)}, {1, 0.7f, 0.5f, 2}, "kick pulse");
  const V4 colors[4] = {
      {1.0f, 0.35f, 0.02f, 1}, {0.95f, 0.05f, 0.5f, 1}, {1.0f, 0.85f, 0.05f, 1}, {0.2f, 0.9f, 0.15f, 1}};
  const Sky sky{{0.0f, 0.02f, 0.12f}, {0.0f, 0.4f, 0.5f}, {0.0f, 0.1f, 0.14f}, {0.3f, 0.6f, -1}, {0.5f, 0.9f, 0.8f}};
  std::vector<Id> drawables{SkyDrawable(b, sky, name + " sky")};
  for (int i = 0; i < 4; ++i) {
    Id material = b.Solid(colors[i], 0.3f, 0.9f);
    b.Doc().Drive(material, "emissive", pulse);
    drawables.push_back(SpinningRing(b, i % 2 ? a.ring : a.bigRing, material, i, phaseBeats));
  }
  drawables.push_back(BeatingCore(b, a.sphere, b.Solid({1, 0.8f, 0.9f, 1}, 0.9f, 0.3f)));
  drawables.push_back(b.Object(a.floor, b.Solid({0.05f, 0.3f, 0.35f, 1}, 0.15f, 0.5f, a.tealGrid, 8), {0, -6, 0}));
  const float turned = yaw + 2.5f * phaseBeats / 64;
  Id camera = b.Camera(b.Curve({Smooth(0, 55), Smooth(64, 42)}), b.Curve({Smooth(0, 0.3f), Smooth(64, 0.15f)}),
                       b.Curve({Linear(0, turned), Linear(64, turned + 2.5f)}), {0, 10, 0});
  ShakeOnBeats(b, camera, SnaresIn(clips, name));
  Id scene = b.Scene(name, camera, drawables, sky.sunDirection);
  Light(b, scene, {0.8f, 1.0f, 1.0f}, 0.2f);
  b.Doc().Set(scene, "Shadow map size", V3{40, 40, 60});
  return scene;
}

// Garden: a row of spheres in every hue of the rainbow, sharp only where
// the focus travels through them, under a green evening sky.
Id GardenScene(Builder& b, const Assets& a) {
  const Sky sky{{0.0f, 0.1f, 0.16f}, {0.45f, 0.75f, 0.12f}, {0.05f, 0.2f, 0.1f}, {0.2f, 0.3f, -1}, {1.0f, 0.85f, 0.4f}};
  std::vector<Id> drawables{SkyDrawable(b, sky, "garden sky")};
  Id row = b.Object(0, 0, {0, 0, 0});
  b.Doc().Drive(row, "Rotate", b.Vector(0, b.Curve({Linear(0, 0), Linear(48, 0.35f)}, "row turn"), 0));
  constexpr int kSpheres = 14;
  for (int i = 0; i < kSpheres; ++i) {
    Id sphere = b.Object(a.smallSphere, b.Solid(Hue(static_cast<float>(i) / kSpheres), 0.25f, 0.9f),
                         {(i % 2 ? 4.0f : -4.0f), 2 + 1.5f * std::sin(i * 0.9f), -7.0f * i + 24});
    b.Doc().Set(sphere, "Scale", 1.0f);
    b.Doc().Append(row, "Children", sphere);
  }
  drawables.push_back(row);
  drawables.push_back(b.Object(a.floor, b.Solid({0.1f, 0.45f, 0.3f, 1}, 0, 0.3f, a.sand, 4), {0, -3, 0}));
  // The camera glides down the row and swings round it, closing in.
  Id camera = b.Camera(b.Curve({Smooth(0, 34), Smooth(24, 26), Smooth(48, 22)}),
                       b.Curve({Smooth(0, 0.1f), Smooth(24, 0.22f), Smooth(48, 0.12f)}),
                       b.Curve({Smooth(0, -0.2f), Smooth(48, 1.0f)}), {0, 2, 0});
  b.Doc().Drive(camera, "Target",
                b.Vector(b.Float(0), b.Float(2), b.Curve({Smooth(0, 16), Smooth(48, -30)}, "glide"), "camera target"),
                V3{0, 2, 0});
  Id scene = b.Scene("Garden", camera, drawables, sky.sunDirection);
  b.Doc().Set(scene, "DOF enabled", 1.0f);
  b.Doc().Drive(scene, "DOF focus distance",
                b.Curve({Smooth(0, 12), Smooth(16, 60), Smooth(32, 25), Smooth(48, 45)}, "focus"));
  b.Doc().Set(scene, "DOF blur", 6.0f);
  Light(b, scene, {1.0f, 0.95f, 0.8f}, 0.3f);
  return scene;
}

// Tunnel: flying down a striped tube, shown by the clip `span`: its flight
// goes on from clip to clip at the speed the movie has reached.
Id TunnelScene(Builder& b, V3 colorA, V3 colorB, const std::string& name, Span span) {
  Id fragment = 0;
  Id tube = b.Backdrop(kTunnelFragment, name, &fragment);
  std::vector<SplineKey> travel;
  for (float at = 0; at <= span.length; at += 0.25f) travel.push_back(Linear(at, TunnelTravel(span.start + at)));
  auto twist = [](float beat) { return 30 * (beat - kBuild2) / 112; };
  b.Doc().Drive(fragment, "travel", b.Curve(travel, "travel"));
  b.Doc().Drive(fragment, "twist",
                b.Curve({Linear(0, twist(span.start)), Linear(span.length, twist(span.start + span.length))}, "twist"));
  b.Doc().Drive(fragment, "pulse", b.SpikyCurve({Smooth(0, 0)}, {1, 0.9f, 0.5f, 2}, "tunnel pulse"));
  b.Doc().Set(fragment, "colorA", colorA);
  b.Doc().Set(fragment, "colorB", colorB);
  Id camera = b.Doc().Add("Camera", name + " camera");
  Id scene = b.Doc().Add("Scene", name);
  b.Doc().Connect(scene, "Camera", camera);
  b.Doc().Append(scene, "Drawables", tube);
  return scene;
}

// Kaleidoscope: six mirrored wedges of plasma, turning through the hues as
// the second drop goes on, shown by the clip `span`.
Id KaleidoscopeScene(Builder& b, Span span) {
  auto time = [](float beat) { return 0.625f * (beat - kDrop2); };
  auto hue = [](float beat) { return (beat - kDrop2) / 48; };
  const float end = span.start + span.length;
  Id fragment = 0;
  Id plasma = b.Backdrop(kKaleidoscopeFragment, "kaleidoscope", &fragment);
  b.Doc().Drive(fragment, "time",
                b.Curve({Linear(0, time(span.start)), Linear(span.length, time(end))}, "plasma time"));
  b.Doc().Drive(fragment, "pulse", b.SpikyCurve({Smooth(0, 0)}, {1, 1.0f, 0.4f, 2}, "plasma pulse"));
  b.Doc().Drive(fragment, "hueShift",
                b.Curve({Linear(0, hue(span.start)), Linear(span.length, hue(end))}, "hue shift"));
  Id camera = b.Doc().Add("Camera", "kaleidoscope camera");
  Id scene = b.Doc().Add("Scene", "Kaleidoscope");
  b.Doc().Connect(scene, "Camera", camera);
  b.Doc().Append(scene, "Drawables", plasma);
  return scene;
}

// Sunset: a golden ring over the dunes at dusk, turning with the movie's
// clock while the camera rises away for the credits and the fade.
Id SunsetScene(Builder& b, const Assets& a) {
  Id movieTime = b.Doc().Add("Global Time", "movie time");
  const Sky sky{{0.04f, 0.0f, 0.1f}, {0.8f, 0.15f, 0.03f}, {0.2f, 0.03f, 0.1f},
                {0, 0.1f, -1},       {1.0f, 0.55f, 0.2f},  0.1f};
  std::vector<Id> drawables{SkyDrawable(b, sky, "sunset sky")};
  AddDunes(b, a, {0.75f, 0.22f, 0.3f, 1}, -6 - kDunesLift, drawables);
  Id ring = b.Object(a.bigRing, b.Solid({1, 0.65f, 0.1f, 1}, 0.3f, 0.6f), {0, 12, 0});
  b.Doc().Drive(ring, "Rotate", b.Vector(b.Float(0.5f), movieTime, 0));
  drawables.push_back(ring);
  Id glow = b.SpikyCurve({Smooth(0, 0.4f), Smooth(48, 1.2f), Smooth(64, 0.3f)}, {1, 1.5f, 0.5f, 2}, "finale pulse");
  Id center = b.Solid({1, 0.85f, 0.5f, 1}, 1, 0.5f);
  b.Doc().Drive(center, "emissive", glow);
  drawables.push_back(b.Object(a.sphere, center, {0, 12, 0}));
  // Through the finale the camera sweeps round the ring, low and close;
  // for the credits and the farewell it turns back to the sun and rises.
  Id camera = b.Camera(b.Curve({Smooth(0, 38), Smooth(56, 55), Smooth(96, 150)}),
                       b.Curve({Smooth(0, 0.04f), Smooth(56, 0.14f), Smooth(96, 0.42f)}),
                       b.Curve({Smooth(0, -1.1f), Smooth(56, 0.9f), Smooth(96, 0.25f)}), {0, 8, 0});
  b.Doc().Set(camera, "Far Z", kFarZ);
  Id scene = b.Scene("Sunset", camera, drawables, sky.sunDirection);
  Light(b, scene, {1.0f, 0.65f, 0.45f}, 0.25f);
  b.Doc().Set(scene, "Shadow map size", V3{70, 70, 90});
  return scene;
}

// Centres the text across the screen and lets TextRect derive the height from the texture's own
// proportions, so callers choose only the width and the vertical centre.
V4 TitleRect(const Text& text, float centerY, float width) {
  return TextRect(0, centerY, width, static_cast<float>(text.width), static_cast<float>(text.height));
}

// The overlays drawn after post-processing: each clip of them draws the
// vignette first, as each such clip draws the processed picture anew.
struct ScreenLayers {
  Id vignette;
  Id Over(Builder& b, const std::string& name, std::vector<Id> drawables) const {
    drawables.insert(drawables.begin(), vignette);
    return b.Layers(name, drawables);
  }
};

// A text on its dark band, both faded by `opacity`.
std::vector<Id> TextOnBand(Builder& b, const Assets& a, const Text& text, const std::string& name, V4 rect, V4 tint,
                           Id opacity) {
  const V4 band{rect.x - rect.z * 0.08f, rect.y - rect.w * 0.35f, rect.z * 1.16f, rect.w * 1.7f};
  return {b.OverlayDrawable(name + " band", a.backing, band, {0, 0, 0, 1}, opacity, kLayoutAspect, 1),
          b.OverlayDrawable(name, text.texture, rect, tint, opacity, kLayoutAspect, 2)};
}

// The second drop: 96 beats cut every eight through four scenes, with an
// accent of the rings two beats before each cut. Each pass of the four
// goes on from where the last one was, so no stretch of it repeats.
void CutSecondDrop(Builder& b, const Assets& a) {
  constexpr float kCut = 8, kAccent = 2;
  constexpr int kScenes = 4;
  const int passes = static_cast<int>((kFinale - kDrop2) / (kCut * kScenes));
  // Each pass takes on colours of its own, warming as the drop goes on.
  struct Palette {
    V3 tunnelA, tunnelB;
    V4 pillars;
  };
  const Palette palettes[] = {{{0.9f, 0.1f, 0.5f}, {0.1f, 0.6f, 1.0f}, {0.05f, 0.6f, 1.0f, 1}},
                              {{1.0f, 0.35f, 0.05f}, {0.05f, 0.75f, 0.7f}, {0.1f, 1.0f, 0.55f, 1}},
                              {{1.0f, 0.8f, 0.1f}, {0.6f, 0.1f, 0.9f}, {1.0f, 0.75f, 0.1f, 1}}};
  for (int pass = 0; pass < passes; ++pass) {
    const Palette& palette = palettes[pass % 3];
    const float from = kDrop2 + pass * kCut * kScenes;
    const std::string suffix = " " + std::to_string(pass + 1);
    std::vector<Span> accents;
    for (int step = 0; step < kScenes; ++step) accents.push_back({from + step * kCut + kCut - kAccent, kAccent});
    b.Cut("Drop cut", KaleidoscopeScene(b, {from, kCut}), from, kCut, 0);
    b.Cut("Drop cut", TunnelScene(b, palette.tunnelA, palette.tunnelB, "Tunnel" + suffix, {from + kCut, kCut}),
          from + kCut, kCut, 0);
    const float lift = 4 + 3 * static_cast<float>(pass);
    b.Cut("Drop cut",
          NeonScene(b, a, {lift, lift + 3, 32.0f * (pass + 1)}, 1.2f * (pass + 1), "Neon" + suffix, palette.pillars),
          from + 2 * kCut, kCut, 0);
    const Span rings{from + 3 * kCut, kCut};
    b.Cut("Drop cut", RingsScene(b, a, 0.0f, "Rings" + suffix, {rings}, rings.start - kDrop), rings.start, kCut, 0);
    Id accent = RingsScene(b, a, 2.2f, "Rings accent" + suffix, accents, from - kDrop);
    for (const Span& span : accents) b.Cut("Drop accent", accent, span.start, span.length, 2);
  }
}

}  // namespace
}  // namespace production

std::string MakeShowcaseDocument(const std::string& stubFolder) {
  using namespace production;
  Builder b(stubFolder);
  Assets a = MakeAssets(b);
  std::vector<Span> ringsAside;
  for (float start = kDrop + 8; start < kBreakdown; start += 16) ringsAside.push_back({start, 8});
  Id daybreak = DaybreakScene(b, a);
  // In the build-up the kick plays every other beat, and the pillars step with it.
  Id neon = NeonScene(b, a, {.stepBeats = 2}, 0, "Neon");
  Id rings = RingsScene(b, a, 0.0f, "Rings", {{kDrop, kBreakdown - kDrop}});
  Id aside = RingsScene(b, a, 2.2f, "Rings, other side", ringsAside);
  Id garden = GardenScene(b, a);
  Id tunnel = TunnelScene(b, {0.9f, 0.1f, 0.5f}, {0.1f, 0.6f, 1.0f}, "Tunnel", {kBuild2, kDrop2 - kBuild2});
  Id sunset = SunsetScene(b, a);

  const ScreenLayers layers{b.OverlayDrawable("Vignette", a.vignette, kWholeScreen, {0, 0, 0, 1}, 0)};
  const V4 titleRect = TitleRect(a.title, 0.1f, 1.3f), creditsRect = TitleRect(a.credits, -0.72f, 1.5f);
  Id title = layers.Over(b, "Title",
                         TextOnBand(b, a, a.title, "Title", titleRect, {1, 0.97f, 0.9f, 1},
                                    b.Curve({Smooth(0, 0), Smooth(4, 1), Smooth(18, 1), Smooth(24, 0)}, "title fade")));
  Id credits =
      layers.Over(b, "Credits",
                  TextOnBand(b, a, a.credits, "Credits", creditsRect, {1, 0.95f, 0.85f, 1},
                             b.Curve({Smooth(0, 0), Smooth(4, 1), Smooth(40, 1), Smooth(48, 0)}, "credits fade")));
  // The farewell and the fade to black share a clip: a later clip after
  // post-processing would draw the picture over the fade.
  std::vector<Id> ending =
      TextOnBand(b, a, a.farewell, "Farewell", TitleRect(a.farewell, -0.72f, 0.9f), {1, 0.95f, 0.85f, 1},
                 b.Curve({Smooth(0, 0), Smooth(4, 1), Smooth(24, 1), Smooth(32, 0)}, "farewell fade"));
  constexpr float kEnding = 40, kFade = 24;
  ending.push_back(b.OverlayDrawable("Fade to black", 0, kWholeScreen, {0, 0, 0, 1},
                                     b.Curve({Smooth(kEnding - kFade, 0), Smooth(kEnding, 1)}, "fade out"), 0, 3));
  // A warm flash: a white one would wash the picture to neutral grey.
  Id flash = layers.Over(b, "Flash",
                         {b.OverlayDrawable("Flash", 0, kWholeScreen, {1, 0.85f, 0.6f, 1},
                                            b.Curve({Linear(0, 0.8f), Linear(1, 0)}, "flash decay"), 0, 1)});

  b.CutOverlay("Vignette", layers.Over(b, "Vignette", {}), kIntro, kEnd - kIntro, kOverlayTrack - 1);
  b.Cut("Daybreak", daybreak, kIntro, kBuild - kIntro, 0);
  b.CutOverlay("Title", title, 4, 26);
  b.Cut("Neon", neon, kBuild, kDrop - kBuild, 0);
  b.CutOverlay("Drop flash", flash, kDrop, 2);
  b.Cut("Rings", rings, kDrop, kBreakdown - kDrop, 0);
  for (const Span& span : ringsAside) b.Cut("Rings cut", aside, span.start, span.length, 1);
  b.Cut("Garden", garden, kBreakdown, kBuild2 - kBreakdown, 0);
  b.Cut("Tunnel", tunnel, kBuild2, kDrop2 - kBuild2, 0);
  b.CutOverlay("Second drop flash", flash, kDrop2, 2);
  CutSecondDrop(b, a);
  b.CutOverlay("Finale flash", flash, kFinale, 2);
  b.Cut("Sunset", sunset, kFinale, kEnd - kFinale, 0);
  b.CutOverlay("Credits", credits, kFinale + 8, 48);
  b.CutOverlay("Ending", layers.Over(b, "Ending", ending), kEnd - kEnding, kEnding);

  Id movie = b.Movie("Spectrum");
  Id properties = b.Doc().Add("Properties");
  b.Doc().Set(properties, "BPM", kBpm);
  b.Doc().Add("String", "credits: code, music and pixels by the Lattice crew");
  return b.Finish(movie, properties);
}

// Appends its two clips to a Movie node by hand instead of going through Cut and Movie. Both cover
// the same single beat with their opacity held at 1, so the picture stands still.
std::string MakeShowcaseLoadingDocument(const std::string& stubFolder) {
  using namespace production;
  Builder b(stubFolder);
  Text title = MakeText(b, "SPECTRUM", kTitleScale, kTitlePadding, "title");
  Text loading = MakeText(b, "LOADING", 4, 8, "loading");
  // The rect's centre, width and tint repeat those of the showcase's title; change them in both
  // places to keep the two titles alike.
  Id titleScene =
      b.Overlay("Title", title.texture, TitleRect(title, 0.1f, 1.3f), {1, 0.97f, 0.9f, 1}, b.Float(1), kLayoutAspect);
  Id loadingScene = b.Overlay("Loading", loading.texture, TitleRect(loading, -0.6f, 0.3f), {0.6f, 0.7f, 0.8f, 1},
                              b.Float(1), kLayoutAspect);
  Id movie = b.Doc().Add("Movie", "Loading");
  b.Doc().Append(movie, "clips", b.Clip("Title", titleScene, 0, 1, 0));
  // The title's clip covers the same beat on track 0, so this one goes on track 1 with clear off
  // to leave the title in place.
  b.Doc().Append(movie, "clips", b.Clip("Loading", loadingScene, 0, 1, 1, false));
  Id properties = b.Doc().Add("Properties");
  b.Doc().Set(properties, "BPM", kBpm);
  return b.Finish(movie, properties);
}
