/*
 * Assembles a production's document node by node: each helper adds a node to the shared document_,
 * fills its slots and hands back its Id, which the caller passes on to the node that will use it.
 * Meshes and materials thus flow into drawables, drawables into scenes, scenes into clips and
 * clips into the movie. An Id of 0 stands for no node, both in optional arguments and in the
 * cached quad_ and backdropVertex_. Cuts collect in cuts_ until Movie links them, so the order is
 * cuts first, then Movie, then Finish, which wraps everything up and returns the text.
 */
#include "tools/production/Builder.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace production {

namespace {

// rect is laid out for a screen of aspect layoutAspect (0: any screen, as
// for a full-screen fade); on another screen it shrinks about its centre
// along one side, so a text keeps its proportions and its place.
// Overlays of one scene share its depth buffer: each layer above the first
// lies nearer, or the depth test would hide it behind the one below.
std::string OverlayVertex(int layer) {
  // Layer 2 becomes the text -0.020000, which is pasted into the shader as its z. With w at 1, a
  // layer beyond 100 would pass -1 and be clipped away.
  const std::string depth = layer == 0 ? "0.0" : std::to_string(-0.01 * layer);
  // The rect is in clip space, corner then size, so a full screen is -1, -1, 2, 2. For a layout of
  // 16:9 shown at 4:3, k is 1.33: the width stays and the height shrinks to 0.75. At 21:9, k is
  // 0.76 and the width shrinks instead. Half of what was lost is added to the corner, which keeps
  // the centre still.
  return R"(:name "overlay vertex"
:param vec4 rect
:param float layoutAspect
:global vec2 gRenderTargetSize
:input vec3 aPosition
:input vec2 aTexCoord
:output vec2 vTexCoord
SHADER {
  vTexCoord = aTexCoord;
  vec2 size = rect.zw;
  if (layoutAspect > 0.0) {
    float k = layoutAspect * gRenderTargetSize.y / gRenderTargetSize.x;
    size *= vec2(min(k, 1.0), min(1.0 / k, 1.0));
  }
  vec2 corner = rect.xy + (rect.zw - size) * 0.5;
  gl_Position = vec4(corner + aPosition.xy * size, )" +
         depth + R"(, 1.0);
}
)";
}

// Without an image the texel stays white, so the quad shows the plain tint. The clamp keeps a
// curve that overshoots 0 or 1 from producing an alpha out of range.
const char* const kOverlayFragment = R"(:name "overlay fragment"
:param sampler2D image
:param vec4 tint
:param float opacity
:input vec2 vTexCoord
:output vec4 GBufferTargetA
SHADER {
  vec4 texel = vec4(1.0);
#ifdef image_CONNECTED
  texel = texture(image, vTexCoord);
#endif
  GBufferTargetA = vec4(texel.rgb * tint.rgb, texel.a * tint.a * clamp(opacity, 0.0, 1.0));
}
)";

// Stretches the unit square over the whole screen at depth 0.9999, just inside the far plane, so
// that objects in front pass the depth test and the backdrop itself is not clipped. The ray comes
// from taking the clip position back through the projection, dividing by w and turning it into
// world space. Vectors stand to the left of the matrices here, so the order of the factors
// matters.
const char* const kBackdropVertex = R"(:name "backdrop vertex"
:input vec3 aPosition
:output vec2 vScreen
:output vec3 vRay
:global mat4 gCamera
:global mat4 gProjection
SHADER {
  vScreen = aPosition.xy;
  vec4 clip = vec4(aPosition.xy * 2.0 - 1.0, 0.9999, 1.0);
  vec4 view = clip * inverse(gProjection);
  vRay = transformDirection(inverse(gCamera), view.xyz / view.w);
  gl_Position = clip;
}
)";

}  // namespace

Builder::Builder(const std::string& stubFolder) : stubFolder_(stubFolder) {}

// The text comes back byte for byte, as the file is opened in binary. A file that cannot be opened
// throws, while an empty one gives an empty string.
std::string Builder::ReadStub(const std::string& name) const {
  std::ifstream file(stubFolder_ + "/" + name + ".shader", std::ios::binary);
  if (!file) throw std::runtime_error("cannot read stub " + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Builder::Finish(Id movie, Id properties) {
  Id document = document_.Add("Document", "Root");
  Id graph = document_.Add("Graph", "Everything");
  document_.Append(document, "graphs", graph);
  document_.Connect(document, "movie", movie);
  document_.Connect(document, "properties", properties);
  // Relies on Ids counting up from 1 without gaps. After 40 nodes the document is 41 and the graph
  // 42, so the loop lists 1 to 40 and leaves those two out. A node added after this call is
  // missing from the returned text.
  for (Id id = 1; id < graph - 1; ++id) document_.Append(graph, "nodes", id);
  return document_.Json();
}

Id Builder::Float(float value, const std::string& name) {
  Id id = document_.Add("Float", name);
  document_.FloatValue(id, value);
  return id;
}

Id Builder::Curve(const std::vector<SplineKey>& keys, const std::string& name) {
  Id id = document_.Add("Float Spline", name);
  document_.Keys(id, "base", keys);
  return id;
}

Id Builder::SpikyCurve(const std::vector<SplineKey>& base, Spike spike, const std::string& name) {
  Id id = Curve(base, name);
  // Interval and intensity are key tracks, so each constant is written as a single key at 0;
  // length and easing are plain values.
  document_.Keys(id, "beat_spike_frequency", {{0, spike.interval}});
  document_.Keys(id, "beat_spike_intensity", {{0, spike.intensity}});
  document_.Set(id, "Beat spike enabled", 1.0f);
  document_.Set(id, "Beat spike length", spike.length);
  document_.Set(id, "Beat spike easing", spike.easing);
  return id;
}

Id Builder::NoisyCurve(const std::vector<SplineKey>& base, float amplitude, float velocity, const std::string& name) {
  Id id = Curve(base, name);
  document_.Keys(id, "noise", {{0, amplitude}});
  document_.Set(id, "Noise enabled", 1.0f);
  document_.Set(id, "Noise velocity", velocity);
  return id;
}

Id Builder::SteppedCurve(const std::vector<SplineKey>& steps, float stepLength, const std::string& name) {
  Id id = document_.Add("Float Spline", name);
  // The steps go into the quantizer's own track, and base gets no keys, unlike in the other
  // curves.
  document_.Keys(id, "beat_quantizer", steps);
  document_.Set(id, "Quantizer freq", stepLength);
  return id;
}

Id Builder::Vector(Id x, Id y, Id z, const std::string& name) {
  Id id = document_.Add("Floats To Vec3", name);
  // A component given as 0 is left undriven, as Camera does with the third angle.
  if (x) document_.Drive(id, "X", x);
  if (y) document_.Drive(id, "Y", y);
  if (z) document_.Drive(id, "Z", z);
  return id;
}

Id Builder::Mesh(const docbuilder::MeshData& mesh, const std::string& name) {
  Id id = document_.Add("Static Mesh", name);
  document_.Mesh(id, mesh);
  return id;
}

Id Builder::Texture(const docbuilder::Image& image, const std::string& format, const std::string& name) {
  Id id = document_.Add("Texture", name);
  document_.Texture(id, docbuilder::Encode(image, format));
  return id;
}

Id Builder::Solid(V4 color, float emissive, float specular, Id texture, float textureScale) {
  Id id = document_.Add("Solid Material");
  document_.Set(id, "baseColor", color);
  document_.Set(id, "emissive", emissive);
  document_.Set(id, "specular", specular);
  document_.Set(id, "textureScale", textureScale);
  if (texture) document_.Connect(id, "baseTexture", texture);
  return id;
}

Id Builder::Object(Id mesh, Id material, V3 position, V3 rotation, float scale) {
  Id id = document_.Add("Drawable");
  if (mesh) document_.Connect(id, "Mesh", mesh);
  if (material) document_.Connect(id, "Material", material);
  document_.Set(id, "Move", position);
  document_.Set(id, "Rotate", rotation);
  document_.Set(id, "Scale", scale);
  return id;
}

Id Builder::Camera(Id distance, Id pitch, Id yaw, V3 target) {
  Id id = document_.Add("Camera");
  document_.Set(id, "Distance", 50.0f);
  // The distance is driven unconditionally, so it needs a real node, whereas pitch or yaw may be
  // 0.
  document_.Drive(id, "Distance", distance);
  document_.Drive(id, "Orientation", Vector(pitch, yaw, 0, "camera angles"), V3{0, 0, 0});
  document_.Set(id, "Target", target);
  document_.Set(id, "Far Z", 400.0f);
  return id;
}

Id Builder::Scene(const std::string& name, Id camera, const std::vector<Id>& drawables, V3 light) {
  Id id = document_.Add("Scene", name);
  document_.Connect(id, "Camera", camera);
  for (Id drawable : drawables) document_.Append(id, "Drawables", drawable);
  document_.Set(id, "Skylight direction", light);
  return id;
}

Id Builder::Clip(const std::string& name, Id scene, float startBeat, float lengthBeats, int track, bool clear) {
  Id id = document_.Add("Clip", name);
  if (scene) document_.Connect(id, "scene", scene);
  document_.Set(id, "Start time", startBeat);
  document_.Set(id, "Clip Length", lengthBeats);
  document_.Set(id, "Track", static_cast<float>(track));
  // Without clearing, the picture of the clips below stays visible. Depth is cleared either way,
  // so what earlier clips drew cannot hide this one.
  document_.Set(id, "Clear color buffer", clear ? 1.0f : 0.0f);
  document_.Set(id, "Clear depth buffer", 1.0f);
  return id;
}

Id Builder::Cut(const std::string& name, Id scene, float startBeat, float lengthBeats, int track, bool clear) {
  Id id = Clip(name, scene, startBeat, lengthBeats, track, clear);
  cuts_.push_back(id);
  return id;
}

Id Builder::CutOverlay(const std::string& name, Id scene, float startBeat, float lengthBeats, int track) {
  Id id = Cut(name, scene, startBeat, lengthBeats, track, false);
  document_.Set(id, "After postprocess", 1.0f);
  return id;
}

Id Builder::Movie(const std::string& name) {
  Id movie = document_.Add("Movie", name);
  // The list is not emptied: a clip cut later is missing from this movie, and a second movie would
  // repeat the same clips.
  for (Id id : cuts_) document_.Append(movie, "clips", id);
  return movie;
}

Id Builder::Stub(const std::string& source, const std::string& name) {
  Id id = document_.Add("Stub", name);
  document_.Source(id, source);
  return id;
}

Id Builder::Pass(Id vertexStub, Id fragmentStub, float faceMode, float blending, const std::string& name) {
  Id id = document_.Add("Pass", name);
  document_.Connect(id, "Vertex shader", vertexStub);
  document_.Connect(id, "Fragment shader", fragmentStub);
  document_.Set(id, "Face mode", faceMode);
  document_.Set(id, "Blending", blending);
  return id;
}

Id Builder::Backdrop(const std::string& source, const std::string& name, Id* fragment) {
  const Id quad = OverlayQuad();
  // One vertex stub serves all backdrops because it has no parameters; the fragment stub is made
  // anew each time, since the caller sets values on it.
  if (!backdropVertex_) backdropVertex_ = Stub(kBackdropVertex, "backdrop vertex");
  *fragment = Stub(source, name + " look");
  Id material = document_.Add("Material", name);
  document_.Connect(material, "Solid Pass", Pass(backdropVertex_, *fragment, kNoCulling, kNoBlending, name));
  return Object(quad, material, {0, 0, 0});
}

Id Builder::OverlayQuad() {
  if (!quad_) quad_ = Mesh(docbuilder::Quad(), "overlay quad");
  return quad_;
}

Id Builder::OverlayDrawable(const std::string& name, Id texture, V4 rect, V4 tint, Id opacity, float layoutAspect,
                            int layer) {
  const Id quad = OverlayQuad();
  // Each overlay needs its own vertex stub: the rect and aspect are stored on it and the layer is
  // written into its source, so sharing one would move every overlay together.
  Id vertex = Stub(OverlayVertex(layer), name + " placement");
  document_.Set(vertex, "rect", rect);
  document_.Set(vertex, "layoutAspect", layoutAspect);
  Id fragment = Stub(kOverlayFragment, name + " look");
  if (texture) document_.Connect(fragment, "image", texture);
  document_.Set(fragment, "tint", tint);
  // Holds when no opacity node is given, leaving the tint's alpha to decide.
  document_.Set(fragment, "opacity", 1.0f);
  if (opacity) document_.Drive(fragment, "opacity", opacity);
  Id material = document_.Add("Material", name);
  document_.Connect(material, "Solid Pass", Pass(vertex, fragment, kNoCulling, kAlphaBlending, name));
  return Object(quad, material, {0, 0, 0});
}

Id Builder::Overlay(const std::string& name, Id texture, V4 rect, V4 tint, Id opacity, float layoutAspect) {
  return Layers(name, {OverlayDrawable(name, texture, rect, tint, opacity, layoutAspect)});
}

Id Builder::Layers(const std::string& name, const std::vector<Id>& drawables) {
  // Scenes draw nothing without a camera, though the overlay ignores it.
  Id camera = document_.Add("Camera", name + " camera");
  Id scene = document_.Add("Scene", name);
  document_.Connect(scene, "Camera", camera);
  // List the drawables from the lowest layer up: each blends with what is already drawn, and a
  // lower one drawn late would fail the depth test.
  for (Id drawable : drawables) document_.Append(scene, "Drawables", drawable);
  return scene;
}

}  // namespace production
