// The production's start-up, timed phase by phase the way the player goes
// through it: reading the stubs and documents, loading the documents into
// nodes (with the GPU uploads), bringing the graph up to date (which builds
// and compiles the programs) and the warm-up, a frame of each clip; the
// total is the time to the first played frame.
//
// Usage: startup_run PRODUCTION_DIR [WIDTHxHEIGHT]
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/BeatClock.h"
#include "app/Engine.h"
#include "bench/HiddenWindow.h"
#include "core/Document.h"
#include "core/Logger.h"
#include "core/System.h"
#include "document/JSONDeserializer.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace document;
using namespace timeline;

using namespace app;

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 360;

// The programs the device layer compiled and linked, shared ones once.
uint64_t ProgramsLinked() { return openGLAPI ? openGLAPI->ProgramsLinked() : 0; }

class Phase {
 public:
  explicit Phase(const char* name) : name_(name), builds_(ProgramsLinked()) {}
  ~Phase() {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    std::printf("%-34s %10.1f ms %8llu\n", name_, ms, static_cast<unsigned long long>(ProgramsLinked() - builds_));
  }

 private:
  const char* name_;
  uint64_t builds_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

std::string ReadText(const std::string& path) {
  std::unique_ptr<char[]> buffer = System::ReadFile(platform::FromUtf8(path));
  // A null buffer becomes an empty string; otherwise the text ends at the first zero byte.
  return buffer ? std::string(buffer.get()) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup_run PRODUCTION_DIR\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  int width = kDefaultWidth, height = kDefaultHeight;
  if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "startup_run: the size is WIDTHxHEIGHT, not %s\n", argv[2]);
    return 2;
  }
  std::printf("start-up at %dx%d\n", width, height);
  std::printf("%-34s %13s %8s\n", "phase", "time", "programs linked");
  auto total = std::make_unique<Phase>("total");
  std::unique_ptr<platform::Window> window;
  {
    Phase phase("window and OpenGL context");
    window = OpenHiddenWindow(width, height);
    if (!window) return 1;
  }
  Engine engine;
  {
    Phase phase("reading the stubs");
    if (!engine.Start(platform::FromUtf8(ENGINE_STUBS_DIR).c_str())) return 1;
  }
  RenderTarget screen({static_cast<float>(width), static_cast<float>(height)});
  std::string loadingText, demoText;
  {
    Phase phase("reading the documents");
    loadingText = ReadText(folder + "loading.qmx");
    demoText = ReadText(folder + "demo.qmx");
  }
  Document* loading;
  {
    Phase phase("loading screen: load and first frame");
    loading = LoadDocumentFromText(loadingText);
    DrawMovie(MovieOf(loading), screen, 0.0f);
    window->SwapBuffers();
  }
  Document* document;
  {
    Phase phase("loading demo.qmx (with uploads)");
    document = LoadDocumentFromText(demoText);
    if (!document) return 1;
  }
  {
    Phase phase("bringing the graph up to date");
    BringUpToDate(document);
  }
  {
    Phase phase("warm-up: a frame of each clip");
    MovieNode* movie = MovieOf(document);
    for (float t : WarmUpBeatsOf(movie, 0.0f, movie ? movie->GetLength() : 0.0f)) {
      DrawMovie(movie, screen, t);
      openGLAPI->ClearBuffers(true, true);
      window->SwapBuffers();
    }
  }
  total.reset();
  {
    Phase phase("(later) first frame of every beat");
    for (float t = 2; t < MovieOf(document)->GetLength(); t += 1) DrawMovie(MovieOf(document), screen, t);
  }
  delete document;
  delete loading;
  return 0;
}
