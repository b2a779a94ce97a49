#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace core {
class Document;
}
namespace timeline {
class MovieNode;
}
namespace render {
class RenderTarget;
}
namespace render {
class Texture;
}

namespace app {

// The process-wide engine objects, made and released in the fixed order.
class Engine {
 public:
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // Reads the stubs of `shaderFolder`; false, with the missing ones named,
  // when a stub the engine builds its own programs from is not there.
  bool Start(const wchar_t* shaderFolder);
};

// The names of the library stubs the engine builds its own programs from.
const std::vector<const char*>& RequiredStubs();

// The document of a file, or null with the reason logged.
core::Document* LoadDocumentFile(const wchar_t* path);
timeline::MovieNode* MovieOf(core::Document* document);
// A document without a movie shows black, like a movie without clips.
void DrawMovie(timeline::MovieNode* movie, render::RenderTarget& screen, float time);
// The tempo of the document's properties, or the default with a warning.
float ReadTempo(core::Document* document);
// Brings every node the document reaches up to date, so the first frame
// finds its programs and values ready.
void BringUpToDate(core::Document* document);
void CallFrameCallbacks(float time);
// The beats the warm-up draws for the part of the movie from `from` to
// `to`: one inside each clip that plays there (see BeatClock::WarmUpBeats).
std::vector<float> WarmUpBeatsOf(timeline::MovieNode* movie, float from, float to);

// An offscreen picture that the movie draws into in place of the window.
// The part of a window the picture takes: all of it, or, kept to an
// `aspect` (width over height, 0 for any), the largest centred part of that
// shape, black bars filling the rest.
// What the window's title says: the movie's name, or the player's.
std::string ProductionTitle(core::Document* document);

struct PictureArea {
  int left = 0;
  int bottom = 0;
  int width = 0;
  int height = 0;
};
PictureArea FitToAspect(int windowWidth, int windowHeight, double aspect);

class OffscreenOutput;

// The screen of a window that keeps the picture to a shape. The picture is
// drawn offscreen at its own size and copied into the middle of the window,
// black bars around it: the post-processing reads its targets at the pixel
// it writes, so it cannot write at an offset.
class Letterbox {
 public:
  // The screen draws into the letterbox's picture while it lives, and the
  // picture goes into the framebuffer the screen drew into before (the
  // window's).
  Letterbox(render::RenderTarget& screen, double aspect);
  ~Letterbox();
  Letterbox(const Letterbox&) = delete;
  Letterbox& operator=(const Letterbox&) = delete;

  // Before a frame is drawn: the screen the size of the window's picture
  // area, resized only when that changed.
  void Fit(int windowWidth, int windowHeight);
  // After it is drawn: the picture into the window, with the bars.
  void Present();

 private:
  render::RenderTarget& screen_;
  uint32_t window_;
  double aspect_;
  PictureArea area_;
  std::unique_ptr<OffscreenOutput> picture_;
};

class OffscreenOutput {
 public:
  OffscreenOutput(int width, int height);
  ~OffscreenOutput();
  OffscreenOutput(const OffscreenOutput&) = delete;
  OffscreenOutput& operator=(const OffscreenOutput&) = delete;

  uint32_t Framebuffer() const { return framebuffer_; }
  bool IsComplete() const;
  // RGBA, bottom row first; alpha is as drawn.
  std::vector<uint8_t> Read();

 private:
  int width_;
  int height_;
  render::Texture* color_;
  render::Texture* depth_;
  uint32_t framebuffer_;
};

}  // namespace app
