// The production drawn from its first beat to its last several times over in
// one process, the document loaded afresh for every loop, with the memory
// the process holds after each loop. A leak shows as growth from loop to loop.
//
// Usage: long_run PRODUCTION_DIR [LOOPS] [FRAMES_PER_BEAT]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/Engine.h"
#include "bench/HiddenWindow.h"
#include "core/Document.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "render/RenderTarget.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace timeline;

using namespace app;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 90;

// Resident and peak resident kilobytes, from the kernel's view of us.
long StatusKilobytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: long_run PRODUCTION_DIR [LOOPS] [FRAMES_PER_BEAT]\n");
    return 2;
  }
  const std::string documentPath = std::string(argv[1]) + "/demo.qmx";
  const int loops = argc > 2 ? std::atoi(argv[2]) : 3;
  const int framesPerBeat = argc > 3 ? std::atoi(argv[3]) : 2;
  std::unique_ptr<platform::Window> window = OpenHiddenWindow(kWidth, kHeight);
  if (!window) return 1;
  Engine engine;
  if (!engine.Start(platform::FromUtf8(ENGINE_STUBS_DIR).c_str())) return 1;
  {
    RenderTarget screen({static_cast<float>(kWidth), static_cast<float>(kHeight)});
    OffscreenOutput output(kWidth, kHeight);
    screen.outputFramebuffer = output.Framebuffer();
    std::printf("%-6s %8s %12s %12s\n", "loop", "frames", "rss MB", "peak MB");
    for (int loop = 1; loop <= loops; ++loop) {
      std::unique_ptr<Document> document(LoadDocumentFile(platform::FromUtf8(documentPath).c_str()));
      MovieNode* movie = MovieOf(document.get());
      if (!movie) return 1;
      const int frames = static_cast<int>(movie->GetLength() * framesPerBeat);
      for (int k = 0; k < frames; ++k) {
        float t = static_cast<float>(k) / framesPerBeat;
        CallFrameCallbacks(t);
        DrawMovie(movie, screen, t);
        output.Read();
      }
      document.reset();
      std::printf("%-6d %8d %12.1f %12.1f\n", loop, frames, StatusKilobytes("VmRSS:") / 1024.0,
                  StatusKilobytes("VmHWM:") / 1024.0);
      std::fflush(stdout);
    }
    screen.outputFramebuffer = 0;
  }
  return 0;
}
