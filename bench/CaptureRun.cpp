// Capture throughput against rendering alone: the same production frames
// at 1280x720, drawn and finished without readback, then drawn, read back
// and written as PNG files through the capture's own writer; then the
// same capture with 4 samples a pixel (the player's default) and
// supersampled twice over (drawn at 2560x1440 and filtered down), against
// the plain capture of one sample a pixel.
//
// Usage: capture_run PRODUCTION_DIR OUTPUT_DIR [FRAMES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Engine.h"
#include "app/capture/FrameAccumulator.h"
#include "app/capture/FrameSink.h"
#include "bench/HiddenWindow.h"
#include "core/Document.h"
#include "platform/Text.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace timeline;

using namespace app;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr float kFirstBeat = 64;
constexpr float kBeatsPerFrame = 0.25f;
constexpr int kSupersample = 2;
// The player's default.
constexpr int kMsaaSamples = 4;
constexpr const char* kRecord = "a capture by capture_run\n";

template <typename Frame>
double FramesPerSecond(int frames, Frame&& frame) {
  auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < frames; ++k) frame(kFirstBeat + k * kBeatsPerFrame);
  return frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames through the capture's writer into a fresh folder, the frames still
// queued at the end counted in: the frame rate.
template <typename Draw>
double CaptureRate(const std::string& output, int frames, Draw&& draw) {
  std::filesystem::remove_all(output);
  std::string error;
  std::vector<std::unique_ptr<FrameSink>> sinks;
  sinks.push_back(MakePngFolderSink(output, kWidth, kHeight, 0, frames - 1, true, kRecord, &error));
  if (!sinks.back()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 0;
  }
  FrameWriter writer(std::move(sinks));
  int64_t frame = 0;
  const double rate = FramesPerSecond(frames, [&](float t) { writer.Submit(frame++, draw(t)); });
  auto start = std::chrono::steady_clock::now();
  writer.Finish();
  const double tail = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return frames / (frames / rate + tail);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: capture_run PRODUCTION_DIR OUTPUT_DIR [FRAMES]\n");
    return 2;
  }
  const std::string production = argv[1], output = argv[2];
  const int frames = argc > 3 ? std::atoi(argv[3]) : 24;
  std::unique_ptr<platform::Window> window = OpenHiddenWindow(kWidth, kHeight);
  if (!window) return 1;
  Engine engine;
  if (!engine.Start(platform::FromUtf8(ENGINE_STUBS_DIR).c_str())) return 1;
  std::unique_ptr<Document> document(LoadDocumentFile(platform::FromUtf8(production + "/demo.qmx").c_str()));
  if (!document) return 1;
  BringUpToDate(document.get());
  MovieNode* movie = MovieOf(document.get());
  RenderTarget screen({kWidth, kHeight});
  OffscreenOutput offscreen(kWidth, kHeight);
  screen.outputFramebuffer = offscreen.Framebuffer();
  DrawMovie(movie, screen, kFirstBeat);  // programs and caches warm
  const double renderOnly = FramesPerSecond(frames, [&](float t) {
    CallFrameCallbacks(t);
    DrawMovie(movie, screen, t);
    openGLAPI->Finish();
  });
  const double capture = CaptureRate(output, frames, [&](float t) {
    CallFrameCallbacks(t);
    DrawMovie(movie, screen, t);
    return offscreen.Read();
  });
  // The same frames written in turn on this thread, as the capture once did.
  std::filesystem::remove_all(output);
  std::string error;
  std::unique_ptr<FrameSink> inTurn = MakePngFolderSink(output, kWidth, kHeight, 0, frames - 1, true, kRecord, &error);
  // Timed by step, so the figures show where a captured frame's time goes.
  double drawing = 0, reading = 0, writing = 0;
  const double sequential = FramesPerSecond(frames, [&](float t) {
    auto start = std::chrono::steady_clock::now();
    CallFrameCallbacks(t);
    DrawMovie(movie, screen, t);
    openGLAPI->Finish();
    auto drawn = std::chrono::steady_clock::now();
    std::vector<uint8_t> pixels = offscreen.Read();
    auto read = std::chrono::steady_clock::now();
    inTurn->Write(0, pixels);
    auto written = std::chrono::steady_clock::now();
    drawing += std::chrono::duration<double, std::milli>(drawn - start).count();
    reading += std::chrono::duration<double, std::milli>(read - drawn).count();
    writing += std::chrono::duration<double, std::milli>(written - read).count();
  });
  screen.outputFramebuffer = 0;
  RenderTarget multisampled({kWidth, kHeight}, kMsaaSamples);
  multisampled.outputFramebuffer = offscreen.Framebuffer();
  DrawMovie(movie, multisampled, kFirstBeat);
  const double withMsaa = CaptureRate(output, frames, [&](float t) {
    CallFrameCallbacks(t);
    DrawMovie(movie, multisampled, t);
    return offscreen.Read();
  });
  multisampled.outputFramebuffer = 0;
  RenderTarget bigScreen({kWidth * kSupersample, kHeight * kSupersample});
  OffscreenOutput bigOffscreen(kWidth * kSupersample, kHeight * kSupersample);
  bigScreen.outputFramebuffer = bigOffscreen.Framebuffer();
  DrawMovie(movie, bigScreen, kFirstBeat);
  FrameAccumulator accumulator(kWidth, kHeight, kSupersample);
  const double supersampled = CaptureRate(output, frames, [&](float t) {
    CallFrameCallbacks(t);
    DrawMovie(movie, bigScreen, t);
    accumulator.Add(bigOffscreen.Read());
    return accumulator.TakeMean();
  });
  bigScreen.outputFramebuffer = 0;
  std::printf("render only      %8.2f frames/s\n", renderOnly);
  std::printf(
      "written in turn  %8.2f frames/s %8.2fx: per frame %.1f ms drawing, %.1f ms reading back, %.1f ms "
      "encoding and writing\n",
      sequential, sequential / renderOnly, drawing / frames, reading / frames, writing / frames);
  std::printf("capture to PNG   %8.2f frames/s\n", capture);
  std::printf("ratio            %8.2fx (goal >= 0.85x)\n", capture / renderOnly);
  std::printf("msaa 4           %8.2f frames/s %8.2fx of the plain capture\n", withMsaa, withMsaa / capture);
  std::printf("supersampled 2x  %8.2f frames/s %8.2fx of the plain capture\n", supersampled, supersampled / capture);
  return 0;
}
