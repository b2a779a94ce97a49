#pragma once

#include <string>
#include <vector>

#include "tools/docbuilder/DocumentBuilder.h"

// Shorthands over the document builder for the parts a production repeats:
// materials, objects, cameras, animation curves, clips and overlays.
namespace production {

using docbuilder::Id;
using docbuilder::SplineKey;
using docbuilder::V3;
using docbuilder::V4;

constexpr float kBpm = 135.0f;
// A pass's "Face mode" and "Blending".
constexpr float kFaceCullFront = 0.0f, kFaceCullBack = 1.0f, kNoCulling = 0.5f;
constexpr float kNoBlending = 1.0f, kAlphaBlending = 0.0f;
constexpr float kBeatsPerBar = 4.0f;
// The track the overlays drawn after post-processing go on.
constexpr int kOverlayTrack = 7;

struct Spike {
  float interval;
  float intensity;
  float length = 0.5f;
  float easing = 2.0f;
};

class Builder {
 public:
  explicit Builder(const std::string& stubFolder);

  docbuilder::Document& Doc() { return document_; }
  // Adds the document and the graph of every node; returns the text.
  std::string Finish(Id movie, Id properties);

  Id Float(float value, const std::string& name = "");
  Id Curve(const std::vector<SplineKey>& keys, const std::string& name = "");
  Id SpikyCurve(const std::vector<SplineKey>& base, Spike spike, const std::string& name = "");
  Id NoisyCurve(const std::vector<SplineKey>& base, float amplitude, float velocity, const std::string& name = "");
  Id SteppedCurve(const std::vector<SplineKey>& steps, float stepLength, const std::string& name = "");
  Id Vector(Id x, Id y, Id z, const std::string& name = "");
  Id Mesh(const docbuilder::MeshData& mesh, const std::string& name);
  Id Texture(const docbuilder::Image& image, const std::string& format, const std::string& name);
  Id Solid(V4 color, float emissive, float specular, Id texture = 0, float textureScale = 1);
  Id Object(Id mesh, Id material, V3 position, V3 rotation = {0, 0, 0}, float scale = 0);
  Id Camera(Id distance, Id pitch, Id yaw, V3 target);
  Id Scene(const std::string& name, Id camera, const std::vector<Id>& drawables, V3 light);
  Id Clip(const std::string& name, Id scene, float startBeat, float lengthBeats, int track, bool clear = true);
  // The movie's edit: a clip kept for Movie, in the order cut.
  Id Cut(const std::string& name, Id scene, float startBeat, float lengthBeats, int track, bool clear = true);
  // A clip drawn over the processed picture, on the top track unless
  // another is given.
  Id CutOverlay(const std::string& name, Id scene, float startBeat, float lengthBeats, int track = kOverlayTrack);
  // The movie of every clip cut so far.
  Id Movie(const std::string& name);
  // A textured or plain quad drawn over the processed picture.
  // layoutAspect: the screen aspect `rect` was laid out for, or 0 for a rect
  // that follows any screen.
  Id Overlay(const std::string& name, Id texture, V4 rect, V4 tint, Id opacity, float layoutAspect = 0);
  // The quad of an overlay, to layer with others in one scene: `layer` 0
  // for the first, counting up for those drawn over it.
  Id OverlayDrawable(const std::string& name, Id texture, V4 rect, V4 tint, Id opacity, float layoutAspect = 0,
                     int layer = 0);
  // A scene of overlay quads drawn in order. Each clip drawn after
  // post-processing runs it anew over the screen, so overlays that show at
  // once go in one clip.
  Id Layers(const std::string& name, const std::vector<Id>& drawables);
  // A custom pass from stub texts; parameters are the stub slots to wire.
  Id Stub(const std::string& source, const std::string& name);
  Id Pass(Id vertexStub, Id fragmentStub, float faceMode, float blending, const std::string& name);
  // A drawable covering the screen behind everything else, drawn by the
  // fragment stub `source`, which reads vScreen (0 to 1 across the screen)
  // and vRay (the world direction through the pixel). `fragment` receives
  // the stub, whose parameters the caller sets.
  Id Backdrop(const std::string& source, const std::string& name, Id* fragment);
  std::string ReadStub(const std::string& name) const;

 private:
  // The unit square every overlay and backdrop draws, made once.
  Id OverlayQuad();

  docbuilder::Document document_;
  std::string stubFolder_;
  Id quad_ = 0;
  Id backdropVertex_ = 0;
  std::vector<Id> cuts_;
};

}  // namespace production
