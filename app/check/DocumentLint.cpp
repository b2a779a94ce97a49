/*
 * Walks the nodes that a document reaches through its inputs and holds each one the document
 * itself defines against the rule for its type. LintDocument does the walk and the dispatch; the
 * rules read slots and log, each under a LogSubjectScope that names the node, so one bad node does
 * not keep the rest from being looked at. The tests for depth range, tempo, clip length and track
 * are phrased so that NaN is reported too.
 */
#include "app/check/DocumentLint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Document.h"
#include "core/Logger.h"
#include "core/PropertiesNode.h"
#include "scene/CameraNode.h"
#include "scene/Drawable.h"
#include "scene/SceneNode.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace scene;
using namespace timeline;

namespace app {

namespace {

void LintScene(SceneNode* scene) {
  if (scene->camera.GetNode()) return;
  LogSubjectScope subject(nullptr, scene);
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"Lint::SceneWithoutCamera"),
                "The scene has no \"Camera\"; it is not drawn.");
}

void LintDrawable(Drawable* drawable) {
  LogSubjectScope subject(nullptr, drawable);
  if (drawable->mesh.GetNode() && !drawable->material.GetNode()) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Lint::DrawableWithoutMaterial"),
                  "The drawable has a \"Mesh\" but no \"Material\"; its mesh is not drawn.");
  }
  // Asks InstanceCount what it makes of the slot's float, so the warning follows that conversion
  // and not a second rule of its own.
  if (drawable->mesh.GetNode() && Drawable::InstanceCount(drawable->instances.GetValue()) == 0) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"Lint::DrawableWithoutInstances"),
                  "\"Instances\" is %g: the mesh is drawn no time at all.", drawable->instances.GetValue());
  }
}

void LintCamera(CameraNode* camera) {
  const float nearZ = camera->nearZ.GetValue(), farZ = camera->farZ.GetValue();
  // Near 0.1 and far 100 pass; 0 and 100, or 10 and 10, are reported. NaN in either makes a
  // comparison false and so falls through to the error.
  if (nearZ > 0 && farZ > nearZ) return;
  LogSubjectScope subject(nullptr, camera);
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"Lint::CameraDepthRange"),
                "\"Near Z\" %g and \"Far Z\" %g see nothing: the near distance must be above 0 and below the far.",
                nearZ, farZ);
}

void LintProperties(PropertiesNode* properties) {
  const float bpm = properties->bpm.GetValue();
  // NaN already fails the first test; isfinite is there for infinity, which is above 0.
  if (bpm > 0 && std::isfinite(bpm)) return;
  LogSubjectScope subject(nullptr, properties);
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"Lint::Tempo"), "\"BPM\" %g never moves the movie on.", bpm);
}

void LintClip(ClipNode* clip) {
  LogSubjectScope subject(nullptr, clip);
  if (!clip->scene.GetNode()) {
    // It may only clear or copy, on purpose.
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"Lint::ClipWithoutScene"),
                  "The clip has no \"scene\"; it shows nothing.");
  }
  const float length = clip->clipLength.GetValue();
  // Written as a negation because NaN <= 0 is false and would slip through.
  if (!(length > 0)) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Lint::ClipWithoutLength"),
                  "The clip's \"Clip Length\" is %g beats; it is never shown.", length);
  }
  const float track = clip->track.GetValue();
  // A track has to be in range and whole: 1.5 fails the comparison with trunc, NaN fails the first
  // one.
  if (!(track >= 0 && track < MovieNode::kTrackCount && std::trunc(track) == track)) {
    // The last argument is the track the clip ends up on. NaN and anything from -1 down give 0,
    // kTrackCount and above give the last track, and the rest is cut towards zero, so 1.5 gives 1
    // and -0.5 gives 0. The range is settled before the cast because converting a float that int
    // cannot hold is undefined.
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Lint::ClipTrack"),
                  "\"Track\" %g is not one of the tracks 0 to %d; the clip plays on track %d.", track,
                  MovieNode::kTrackCount - 1,
                  !(track > -1.0f)                  ? 0
                  : track >= MovieNode::kTrackCount ? MovieNode::kTrackCount - 1
                                                    : int(track));
  }
}

void LintTracks(MovieNode* movie) {
  for (int track = 0; track < MovieNode::kTrackCount; ++track) {
    const std::vector<ClipNode*>& clips = movie->GetTrack(track);
    // Starts at the second clip, as each is compared with its neighbour before it; a track with
    // none or one has nothing to compare.
    for (size_t i = 1; i < clips.size(); ++i) {
      ClipNode* before = clips[i - 1];
      ClipNode* clip = clips[i];
      const float end = before->startTime.GetValue() + before->clipLength.GetValue();
      // Touching is not overlapping: after a clip at beat 4 with length 4, one at beat 8 passes
      // and one at 7.5 is reported. A clip before it that has no length is left to LintClip.
      if (!(clip->startTime.GetValue() < end) || !(before->clipLength.GetValue() > 0)) continue;
      LogSubjectScope subject(nullptr, clip);
      Logger::Print(LogLevel::Error, LOG_PREFIX(L"Lint::ClipOverlap"),
                    "The clip starts at beat %g on track %d, before %s, which ends at beat %g, is over; only one "
                    "clip of a track is shown at a time.",
                    clip->startTime.GetValue(), track, before->Describe().c_str(), end);
    }
  }
}

}  // namespace

void LintDocument(Document* document) {
  if (!document) return;
  std::vector<Node*> nodes;
  Node::CollectNodes(document, nodes, CollectMode::Inputs);
  for (Node* node : nodes) {
    // Only what the document defines is judged; OnLog in Findings.cpp likewise gives an id and a
    // name to such nodes alone.
    if (!node->IsFromDocument()) continue;
    switch (node->GetType()) {
      // The casts rest on GetType alone, so a case must name the class that its type stands for.
      case NodeType::Scene: LintScene(static_cast<SceneNode*>(node)); break;
      case NodeType::Drawable: LintDrawable(static_cast<Drawable*>(node)); break;
      case NodeType::Camera: LintCamera(static_cast<CameraNode*>(node)); break;
      case NodeType::Properties: LintProperties(static_cast<PropertiesNode*>(node)); break;
      case NodeType::Clip: LintClip(static_cast<ClipNode*>(node)); break;
      case NodeType::Movie: LintTracks(static_cast<MovieNode*>(node)); break;
      default: break;
    }
  }
  // Asked of the document directly, since a movie that is not there gives the walk no node to come
  // to.
  if (!document->movie.GetNode()) {
    LogSubjectScope subject(nullptr, document);
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Lint::DocumentWithoutMovie"),
                  "The document has no \"movie\"; it shows black.");
  }
}

}  // namespace app
