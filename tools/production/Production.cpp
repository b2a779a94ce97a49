/*
 * Builds two documents as strings: a demo of 256 beats and a still loading screen. Each maker
 * creates one Builder, adds nodes to its document and passes their Ids on: meshes and textures go
 * into scenes and overlays, and these go into clips on a timeline of beats. Curves inside a scene
 * count beats from the start of the clip that shows it, so a scene used by several clips starts
 * over in each. Nodes must exist before others refer to them, and Finish comes last, with the
 * movie and its properties.
 */
#include "tools/production/Production.h"

#include <cmath>

#include "tools/docbuilder/Geometry.h"
#include "tools/production/Builder.h"
#include "tools/production/Scenery.h"

namespace production {

namespace {

// The edit, in beats: eight-bar sections of 32 beats.
constexpr float kIntro = 0, kBuild = 32, kDrop = 64, kBreakdown = 128, kDrop2 = 160, kFinale = 224, kEnd = 256;
constexpr float kPi = 3.14159265f;

// The third field marks a key as linear; Smooth leaves it at its default. Camera turns use linear
// keys to hold a steady speed, while heights and distances ease.
SplineKey Linear(float time, float value) { return {time, value, true}; }
SplineKey Smooth(float time, float value) { return {time, value}; }

// The three waves add up to at most 2.5 + 1.2 + 0.4 = 4.1 either way, which bounds how far the
// hills reach above or below the height a scene places them at.
float Hills(float x, float z) {
  return 2.5f * std::sin(x * 0.11f) * std::cos(z * 0.09f) + 1.2f * std::sin(x * 0.31f + z * 0.17f) +
         0.4f * std::cos(z * 0.53f - x * 0.23f);
}

// Expects a mesh whose x and y run from 0 to 1: these serve unchanged as texture coordinates and
// are stretched to -1..1 for the position. No transformation is applied, so the object's place and
// the camera don't matter. The depth of 0.9999 stays just inside the clipping limit of 1.
const char* const kFeedbackVertex = R"(:name "feedback vertex"
:input vec3 aPosition
:output vec2 vScreen
// Covers the screen at the far plane, behind everything else.
SHADER {
  vScreen = aPosition.xy;
  gl_Position = vec4(aPosition.xy * 2.0 - 1.0, 0.9999, 1.0);
}
)";

// Dividing by zoom reads nearer the centre when zoom is above 1, so the old picture grows: at
// 1.015 a point 0.5 from the centre reads from 0.493. The max keeps a zoom of 0 from dividing by
// zero. A fade below 1 makes trails die out: at 0.86 about 22% is left after ten frames.
const char* const kFeedbackFragment = R"(:name "feedback fragment"
:param float zoom
:param float spin
:param float fade
:input vec2 vScreen
:output vec4 GBufferTargetA
:global sampler2D gSecondaryTexture
// The previous frame, turned and zoomed a little: trails.
SHADER {
  vec2 p = vScreen - 0.5;
  float c = cos(spin), s = sin(spin);
  p = mat2(c, -s, s, c) * p / max(zoom, 0.01);
  vec3 previous = texture(gSecondaryTexture, p + 0.5).rgb;
  GBufferTargetA = vec4(previous * fade, 1.0);
}
)";

// Ids of the meshes and textures, made once by MakeAssets and shared by the scenes, so that the
// document holds one copy of each however many objects use it.
struct Assets {
  Id terrain, sphere, smallSphere, ring, bigRing, pillar, floor;
  Id checker, noise, grid, title, credits;
};

Assets MakeAssets(Builder& b) {
  Assets a{};
  a.terrain = b.Mesh(docbuilder::Terrain(80, 64, Hills), "hills");
  a.sphere = b.Mesh(docbuilder::Sphere(3, 32, 16), "sphere");
  a.smallSphere = b.Mesh(docbuilder::Sphere(1, 16, 8), "small sphere");
  a.ring = b.Mesh(docbuilder::Torus(8, 0.8f, 64, 12), "ring");
  a.bigRing = b.Mesh(docbuilder::Torus(16, 1.2f, 96, 12), "big ring");
  a.pillar = b.Mesh(docbuilder::Box({0.9f, 1, 0.9f}), "pillar");
  // A constant height needs no finer mesh, so one division is enough here, against 64 for the
  // hills.
  a.floor = b.Mesh(docbuilder::Terrain(60, 1, [](float, float) { return 0.0f; }), "floor");
  a.checker =
      b.Texture(docbuilder::CheckerImage(256, 4, {0.16f, 0.17f, 0.2f}, {0.3f, 0.32f, 0.36f}), "RGBA8", "floor tiles");
  a.noise =
      b.Texture(docbuilder::NoiseImage(128, 5, 4, {0.25f, 0.3f, 0.22f}, {0.75f, 0.72f, 0.6f}, 7), "RGBA16", "earth");
  // The blue of 1.6 lies above 1, which a floating-point format can hold and RGBA8 would clamp.
  a.grid = b.Texture(docbuilder::GridGlowImage(64, 4, {0.3f, 0.8f, 1.6f}, 3.0f), "RGBA16F", "circuit");
  a.title = b.Texture(docbuilder::TextImage("LATTICE", 8, 12), "RGBA32F", "title");
  a.credits = b.Texture(docbuilder::TextImage("CODE MUSIC PIXELS: THE LATTICE CREW", 3, 6), "RGBA8", "credits");
  return a;
}

// Dawn: rolling hills with spheres bobbing over them; the camera drifts in.
Id DawnScene(Builder& b, const Assets& a) {
  Id hills = b.Object(a.terrain, b.Solid({0.55f, 0.6f, 0.5f, 1}, 0, 0.1f, a.noise, 3), {0, -4, 0});
  std::vector<Id> drawables{hills};
  for (int i = 0; i < 5; ++i) {
    // Five equal steps of 72 degrees round a circle of radius 18; sphere 0 stands at x = 18, z =
    // 0.
    float angle = i * 2 * kPi / 5;
    Id bob = b.NoisyCurve({Smooth(0, 6 + i), Smooth(32, 8 + i)}, 1.5f, 3 + i * 0.4f, "bob");
    Id sphere = b.Object(a.sphere, b.Solid({0.9f, 0.45f + i * 0.1f, 0.2f, 1}, 0.15f, 0.8f), {0, 0, 0});
    // Only the height moves: x and z are constants, and y is the noisy curve, which starts and
    // ends one unit higher for each further sphere.
    b.Doc().Drive(sphere, "Move", b.Vector(b.Float(std::cos(angle) * 18), bob, b.Float(std::sin(angle) * 18)));
    drawables.push_back(sphere);
  }
  Id camera = b.Camera(b.Curve({Smooth(0, 110), Smooth(32, 60)}), b.Curve({Smooth(0, 0.15f), Smooth(32, 0.45f)}),
                       b.Curve({Linear(0, -0.6f), Linear(32, 0.5f)}), {0, 4, 0});
  Id scene = b.Scene("Dawn", camera, drawables, {0.8f, 0.5f, 0.3f});
  Id warm = b.Doc().Add("Vec3", "morning light");
  b.Doc().Vec3Value(warm, {1.0f, 0.85f, 0.65f});
  b.Doc().Drive(scene, "Skylight color", warm, V3{1, 1, 1});
  b.Doc().Set(scene, "Ambient factor", 0.25f);
  b.Doc().Set(scene, "Shadow map size", V3{70, 70, 80});
  return scene;
}

// Pillars: a grid of instanced columns stepping up with every beat.
Id PillarsScene(Builder& b, const Assets& a) {
  // With a spacing of 3.2 the twelve columns' centres run from -17.6 to 17.6 along each side. The
  // stubs' fragment gets its colours below, before the drawable is built from it.
  PillarStubs stubs = MakePillarStubs(b, 3.2f);
  Id steel = b.Doc().Add("Vec4", "steel blue");
  b.Doc().Vec4Value(steel, {0.35f, 0.55f, 0.9f, 1});
  b.Doc().Drive(stubs.fragment, "baseColor", steel, V4{1, 1, 1, 1});
  b.Doc().Set(stubs.fragment, "specular", 0.6f);
  b.Doc().Set(stubs.fragment, "textureScale", 1.0f);  // no texture: set so that no slot is left to chance
  b.Doc().Set(stubs.fragment, "emissive", 0.05f);
  Id pillars = PillarsDrawable(b, stubs, a.pillar);
  Id floor = b.Object(a.floor, b.Solid({0.8f, 0.8f, 0.85f, 1}, 0, 0.2f, a.checker, 1), {0, 0, 0});
  Id camera = b.Camera(b.Curve({Smooth(0, 70), Smooth(32, 45)}), b.Curve({Smooth(0, 0.3f), Smooth(32, 0.85f)}),
                       b.Curve({Linear(0, 0.8f), Linear(32, 2.2f)}), {0, 4, 0});
  Id scene = b.Scene("Pillars", camera, {floor, pillars}, {0.4f, 1.0f, 0.7f});
  b.Doc().Set(scene, "Shadow map size", V3{45, 45, 60});
  b.Doc().Set(scene, "Ambient factor", 0.3f);
  return scene;
}

// Rings: glowing rings that flare on every kick, with a shaking camera.
Id RingsScene(Builder& b, const Assets& a, float yaw, const std::string& name) {
  // One curve drives the emissive slot of all four ring materials, so they flare together, once a
  // beat.
  Id pulse = b.SpikyCurve({Smooth(0, 0.2f)}, {1, 2.5f, 0.6f, 2}, "kick pulse");
  std::vector<Id> drawables;
  for (int i = 0; i < 4; ++i) {
    Id material = b.Solid({0.4f + 0.15f * i, 0.7f, 1.0f, 1}, 0.2f, 0.9f, a.grid, 1);
    b.Doc().Drive(material, "emissive", pulse);
    // Even indices take the big ring and odd ones the small; the index also gives each ring its
    // own starting angles and picks its direction of spin.
    drawables.push_back(SpinningRing(b, i % 2 ? a.ring : a.bigRing, material, i));
  }
  drawables.push_back(BeatingCore(b, a.sphere, b.Solid({1, 0.5f, 0.2f, 1}, 1.5f, 0.3f)));
  drawables.push_back(b.Object(a.floor, b.Solid({0.12f, 0.12f, 0.16f, 1}, 0, 0.5f, a.checker, 1.5f), {0, -6, 0}));
  // `yaw` only shifts where the turn begins. A clip of 8 beats shows the first eighth of it, 2.5 *
  // 8 / 64 = 0.31 radians.
  Id camera = b.Camera(b.Curve({Smooth(0, 55), Smooth(64, 42)}), b.Curve({Smooth(0, 0.35f), Smooth(64, 0.2f)}),
                       b.Curve({Linear(0, yaw), Linear(64, yaw + 2.5f)}), {0, 10, 0});
  ShakeOnSnare(b, camera);
  Id scene = b.Scene(name, camera, drawables, {-0.3f, 1.0f, 0.5f});
  b.Doc().Set(scene, "Ambient factor", 0.15f);
  b.Doc().Set(scene, "Shadow map size", V3{40, 40, 60});
  return scene;
}

// Depths: spheres in a long row, sharp only at the focus that travels
// through them, over trails of the previous frames.
Id DepthsScene(Builder& b, const Assets& a) {
  Id vertex = b.Stub(kFeedbackVertex, "feedback vertex");
  Id fragment = b.Stub(kFeedbackFragment, "feedback fragment");
  // Each frame enlarges the last by 1.5%, turns it by 0.01 radians and keeps 86% of its
  // brightness.
  b.Doc().Set(fragment, "zoom", 1.015f);
  b.Doc().Set(fragment, "spin", 0.01f);
  b.Doc().Set(fragment, "fade", 0.86f);
  Id material = b.Doc().Add("Material", "trails");
  // Only a solid pass is connected, unlike the pillars' material, which has a shadow pass too.
  // Culling is off, so the quad's winding doesn't matter.
  b.Doc().Connect(material, "Solid Pass", b.Pass(vertex, fragment, kNoCulling, kNoBlending, "trails"));
  Id quad = b.Mesh(docbuilder::Quad(), "trail quad");
  std::vector<Id> drawables{b.Object(quad, material, {0, 0, 0})};
  // No mesh and no material: this object only groups the spheres, so that one Rotate turns the
  // whole row.
  Id row = b.Object(0, 0, {0, 0, 0});
  b.Doc().Drive(row, "Rotate", b.Vector(0, b.Curve({Linear(0, 0), Linear(32, 1.2f)}, "row turn"), 0));
  // The spheres alternate between x = -4 and x = 4 and recede from z = 20 to z = -60. Numbers 0, 3
  // and 6 get the strong glow.
  for (int i = 0; i < 9; ++i) {
    Id sphere = b.Object(a.smallSphere, b.Solid({0.9f, 0.9f, 1, 1}, i % 3 == 0 ? 1.2f : 0.1f, 0.9f),
                         {(i % 2 ? 4.0f : -4.0f), 2, -10.0f * i + 20});
    b.Doc().Set(sphere, "Scale", 1.0f);
    // The spheres hang from the row and are not put in `drawables` themselves; the row stands
    // there for them.
    b.Doc().Append(row, "Children", sphere);
  }
  drawables.push_back(row);
  Id camera = b.Camera(b.Float(30), b.Float(0.12f), b.Float(0.25f), {0, 2, 0});
  Id scene = b.Scene("Depths", camera, drawables, {0.2f, 1.0f, -0.4f});
  b.Doc().Set(scene, "DOF enabled", 1.0f);
  b.Doc().Drive(scene, "DOF focus distance", b.Curve({Smooth(0, 15), Smooth(16, 70), Smooth(32, 25)}, "focus"));
  b.Doc().Set(scene, "DOF blur", 6.0f);
  b.Doc().Set(scene, "Ambient factor", 0.3f);
  return scene;
}

// Finale: the rings over the hills, turning with the movie's own clock.
Id FinaleScene(Builder& b, const Assets& a) {
  // Global Time runs on through the movie instead of restarting with the clip, so the ring is
  // already well into its turn when the finale begins.
  Id movieTime = b.Doc().Add("Global Time", "movie time");
  Id hills = b.Object(a.terrain, b.Solid({0.3f, 0.32f, 0.45f, 1}, 0, 0.2f, a.noise, 3), {0, -6, 0});
  Id ring = b.Object(a.bigRing, b.Solid({1, 0.6f, 0.3f, 1}, 0.8f, 0.5f, a.grid, 2), {0, 12, 0});
  b.Doc().Drive(ring, "Rotate", b.Vector(b.Float(0.5f), movieTime, 0));
  // The level under the spikes climbs to beat 24 and falls to 0 at beat 32, the end of the
  // finale's clip.
  Id glow = b.SpikyCurve({Smooth(0, 0.3f), Smooth(24, 1.2f), Smooth(32, 0)}, {1, 2, 0.5f, 2}, "finale pulse");
  Id center = b.Solid({1, 1, 1, 1}, 1, 0.5f);
  b.Doc().Drive(center, "emissive", glow);
  Id sun = b.Object(a.sphere, center, {0, 12, 0});
  Id camera = b.Camera(b.Curve({Smooth(0, 45), Smooth(32, 130)}), b.Curve({Smooth(0, 0.1f), Smooth(32, 0.6f)}),
                       b.Curve({Linear(0, 3.5f), Linear(32, 5.0f)}), {0, 8, 0});
  Id scene = b.Scene("Finale", camera, {hills, ring, sun}, {-0.6f, 0.7f, -0.4f});
  b.Doc().Set(scene, "Shadow map size", V3{60, 60, 80});
  b.Doc().Set(scene, "Ambient factor", 0.2f);
  return scene;
}

}  // namespace

}  // namespace production

std::string MakeDemoDocument(const std::string& stubFolder) {
  using namespace production;
  Builder b(stubFolder);
  Assets a = MakeAssets(b);
  Id dawn = DawnScene(b, a);
  Id pillars = PillarsScene(b, a);
  // A camera belongs to its scene, so the second viewpoint needs a second scene; the meshes and
  // textures are still shared.
  Id rings = RingsScene(b, a, 0.0f, "Rings");
  Id ringsAside = RingsScene(b, a, 2.2f, "Rings, other side");
  Id depths = DepthsScene(b, a);
  Id finale = FinaleScene(b, a);

  // The sizes must match the image made by TextImage("LATTICE", 8, 12): 7 letters of 6 columns at
  // scale 8 plus 12 of padding on both sides give 360, and 7 rows give 80. Another text, scale or
  // padding needs new numbers here, or the letters are stretched.
  Id title =
      b.Overlay("Title", a.title, TextRect(0, 0.1f, 1.4f, 7 * 6 * 8 + 24, 7 * 8 + 24), {1, 0.95f, 0.85f, 1},
                b.Curve({Smooth(0, 0), Smooth(4, 1), Smooth(16, 1), Smooth(22, 0)}, "title fade"), kLayoutAspect);
  // The same sum for 35 characters at scale 3 with padding 6: 642 by 33. The fade reaches 0 at
  // beat 20, exactly the length of the credits' clip.
  Id credits =
      b.Overlay("Credits", a.credits, TextRect(0, -0.75f, 1.5f, 35 * 6 * 3 + 12, 7 * 3 + 12), {0.9f, 0.95f, 1, 1},
                b.Curve({Smooth(0, 0), Smooth(4, 1), Smooth(16, 1), Smooth(20, 0)}, "credits fade"), kLayoutAspect);
  Id fadeOut = FadeToBlack(b, 8);
  Id flash = Flash(b);

  b.Cut("Dawn", dawn, kIntro, kBuild - kIntro, 0);
  b.CutOverlay("Title", title, 6, 24);
  b.Cut("Pillars", pillars, kBuild, kDrop - kBuild, 0);
  b.CutOverlay("Drop flash", flash, kDrop, 2);
  b.Cut("Rings", rings, kDrop, kBreakdown - kDrop, 0);
  // Starts at 72, 88, 104 and 120. Track 1 lies over the unbroken Rings clip on track 0, so that
  // one goes on underneath and needs no splitting.
  for (float start = kDrop + 8; start < kBreakdown; start += 16) b.Cut("Rings cut", ringsAside, start, 8, 1);
  Id trails = b.Cut("Depths", depths, kBreakdown, kDrop2 - kBreakdown, 0);
  // The trails read the previous frame from gSecondaryTexture, and this makes the clip store its
  // picture there. Without it there would be no trail to fade.
  b.Doc().Set(trails, "Copy to secondary buffer", 1.0f);
  b.CutOverlay("Second drop flash", flash, kDrop2, 2);
  // Eight cuts from 160 to 216. At 176 the index is (176 - 160) / 8 = 2, even, so the rings show;
  // at 168 it is 1 and the pillars do. The accent fills the last 2 beats of each cut from track 2.
  for (float start = kDrop2; start < kFinale; start += 8) {
    bool even = static_cast<int>((start - kDrop2) / 8) % 2 == 0;
    b.Cut("Drop cut", even ? rings : pillars, start, 8, 0);
    b.Cut("Drop accent", ringsAside, start + 6, 2, 2);
  }
  b.Cut("Finale", finale, kFinale, kEnd - kFinale, 0);
  // Each clip after post-processing blends the picture anew, which would
  // erase an earlier one's fade: the credits are gone before the fade begins.
  b.CutOverlay("Credits", credits, kFinale + 4, kEnd - 8 - (kFinale + 4));
  // The credits run 256 - 8 - 228 = 20 beats from 228 and end at 248, where this clip begins. Its
  // 8 beats equal those given to FadeToBlack, so the screen is fully black just as the movie ends.
  b.Doc().Set(b.CutOverlay("Fade to black", fadeOut, kEnd - 8, 8), "Track", 6.0f);

  // Comes after the last cut. The clips are not handed over by Id here, whereas the loading
  // document appends its own to the movie.
  Id movie = b.Movie("Lattice");
  Id properties = b.Doc().Add("Properties");
  b.Doc().Set(properties, "BPM", kBpm);
  // Kept in the graph for whoever opens the document: who made it.
  b.Doc().Add("String", "credits: code, music and pixels by the Lattice crew");
  return b.Finish(movie, properties);
}

// Opacity is a constant 1 and nothing else is animated, so the picture is the same at whatever
// time it is drawn.
std::string MakeLoadingDocument(const std::string& stubFolder) {
  using namespace production;
  Builder b(stubFolder);
  Id title = b.Texture(docbuilder::TextImage("LATTICE", 8, 12), "RGBA8", "title");
  Id loading = b.Texture(docbuilder::TextImage("LOADING", 2, 4), "RGBA8", "loading");
  Id titleScene = b.Overlay("Title", title, TextRect(0, 0.1f, 1.4f, 7 * 6 * 8 + 24, 7 * 8 + 24), {1, 0.95f, 0.85f, 1},
                            b.Float(1), kLayoutAspect);
  Id loadingScene = b.Overlay("Loading", loading, TextRect(0, -0.6f, 0.3f, 7 * 6 * 2 + 8, 7 * 2 + 8),
                              {0.6f, 0.7f, 0.8f, 1}, b.Float(1), kLayoutAspect);
  Id movie = b.Doc().Add("Movie", "Loading");
  b.Doc().Append(movie, "clips", b.Clip("Title", titleScene, 0, 1, 0));
  // Both clips cover the same beat; the text sits on track 1, above the title on track 0.
  Id text = b.Clip("Loading", loadingScene, 0, 1, 1, false);
  b.Doc().Append(movie, "clips", text);
  Id properties = b.Doc().Add("Properties");
  b.Doc().Set(properties, "BPM", kBpm);
  return b.Finish(movie, properties);
}
