// The frame time of every scene of the showcase at 640x360, against the
// mean frame time of Lattice's scenes at the same size: a maker sees which
// scene is expensive. A scene is each clip on the movie's first track; its
// frames are spread over the clip, each finished before the next.
//
// Usage: scene_frames
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "bench/HiddenWindow.h"
#include "core/Document.h"
#include "document/JSONDeserializer.h"
#include "platform/Text.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"
#include "scene/SceneNode.h"
#include "timeline/ClipNode.h"
#include "timeline/MovieNode.h"
#include "tools/production/Production.h"

using namespace core;
using namespace render;
using namespace document;
using namespace scene;
using namespace timeline;

using namespace app;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFramesPerScene = 16;
constexpr int kWarmUpFrames = 2;
// Beats per 60 Hz frame at 135 BPM: the frames of one scene lie this far
// apart in clusters spread over its clip.
constexpr float kFrameBeats = 135.0f / 60.0f / 60.0f;

struct SceneTime {
  std::string name;
  double milliseconds;
};

double MedianFrame(MovieNode* movie, RenderTarget& screen, const std::vector<float>& beats) {
  std::vector<double> times;
  for (float beat : beats) {
    auto start = std::chrono::steady_clock::now();
    CallFrameCallbacks(beat);
    DrawMovie(movie, screen, beat);
    openGLAPI->Finish();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// One row per scene of the first track, in order of first appearance.
std::vector<SceneTime> TimeScenes(const std::string& json, RenderTarget& screen) {
  std::unique_ptr<Document> document(LoadDocumentFromText(json));
  if (!document) return {};
  BringUpToDate(document.get());
  MovieNode* movie = MovieOf(document.get());
  std::map<const SceneNode*, std::vector<float>> beatsOf;
  std::vector<const SceneNode*> order;
  for (ClipNode* clip : movie->GetTrack(0)) {
    const SceneNode* scene = clip->scene.Get();
    if (!scene) continue;
    if (!beatsOf.count(scene)) order.push_back(scene);
    const float start = clip->startTime.GetValue(), length = clip->clipLength.GetValue();
    std::vector<float>& beats = beatsOf[scene];
    for (int k = 0; k < kFramesPerScene / 2; ++k) {
      beats.push_back(start + length * (k + 0.5f) / (kFramesPerScene / 2));
      beats.push_back(beats.back() + kFrameBeats);
    }
  }
  std::vector<SceneTime> rows;
  for (const SceneNode* scene : order) {
    std::vector<float> beats = beatsOf[scene];
    for (int k = 0; k < kWarmUpFrames; ++k) MedianFrame(movie, screen, {beats[k]});
    rows.push_back({scene->GetName(), MedianFrame(movie, screen, beats)});
  }
  return rows;
}

}  // namespace

int main() {
  std::unique_ptr<platform::Window> window = OpenHiddenWindow(kWidth, kHeight);
  if (!window) return 1;
  Engine engine;
  if (!engine.Start(platform::FromUtf8(ENGINE_STUBS_DIR).c_str())) return 1;
  RenderTarget screen({kWidth, kHeight});
  OffscreenOutput offscreen(kWidth, kHeight);
  screen.outputFramebuffer = offscreen.Framebuffer();
  std::vector<SceneTime> lattice = TimeScenes(MakeDemoDocument(ENGINE_STUBS_DIR), screen);
  std::vector<SceneTime> showcase = TimeScenes(MakeShowcaseDocument(ENGINE_STUBS_DIR), screen);
  if (lattice.empty() || showcase.empty()) return 1;
  double latticeMean = 0;
  for (const SceneTime& row : lattice) latticeMean += row.milliseconds / static_cast<double>(lattice.size());
  std::printf("lattice %.2f\n", latticeMean);
  for (const SceneTime& row : lattice) std::printf("lattice-scene %.2f %s\n", row.milliseconds, row.name.c_str());
  for (const SceneTime& row : showcase) std::printf("scene %.2f %s\n", row.milliseconds, row.name.c_str());
  return 0;
}
