// The document loader on any text, on a real OpenGL context with the
// engine's stubs: what loads is brought up to date and drawn for a few
// frames at a tiny size, so the path from a document to the GPU runs under
// the sanitizers. Each document is deleted again, which takes every node of
// its load with it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "core/Document.h"
#include "document/JSONDeserializer.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "render/RenderTarget.h"
#include "tests/fuzz/FuzzEngine.h"
#include "timeline/ClipNode.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace document;
using namespace timeline;

using namespace app;

namespace {
constexpr int kWindowSize = 32;
constexpr size_t kMaxClipsVisited = 4;
std::unique_ptr<FuzzEngine> fuzzEngine;

// The start and the middle of the movie and the middles of its first clips:
// enough to reach every kind of clip without drawing every beat.
std::vector<float> FrameTimes(MovieNode* movie) {
  std::vector<float> times = {0.0f};
  if (!movie) return times;
  times.push_back(movie->GetLength() * 0.5f);
  size_t clips = std::min(movie->clips.GetNodeCount(), kMaxClipsVisited);
  for (size_t i = 0; i < clips; ++i) {
    ClipNode* clip = movie->clips.Get(i);
    times.push_back(clip->startTime.GetValue() + clip->clipLength.GetValue() * 0.5f);
  }
  return times;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzEngine = std::make_unique<FuzzEngine>(kWindowSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<Document> document(LoadDocumentFromText(std::string(reinterpret_cast<const char*>(data), size)));
  if (!document) return 0;
  BringUpToDate(document.get());
  MovieNode* movie = MovieOf(document.get());
  for (float time : FrameTimes(movie)) {
    CallFrameCallbacks(time);
    DrawMovie(movie, *fuzzEngine->screen, time);
  }
  return 0;
}
