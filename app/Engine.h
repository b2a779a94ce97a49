#pragma once

#include <cstdint>
#include <vector>

class Document;
class MovieNode;
class RenderTarget;
class Texture;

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
Document* LoadDocumentFile(const wchar_t* path);
MovieNode* MovieOf(Document* document);
// A document without a movie shows black, like a movie without clips.
void DrawMovie(MovieNode* movie, RenderTarget& screen, float time);
// The tempo of the document's properties, or the default with a warning.
float ReadTempo(Document* document);
// Brings every node the document reaches up to date, so the first frame
// finds its programs and values ready.
void BringUpToDate(Document* document);
void CallFrameCallbacks(float time);
// The beats the warm-up draws for the part of the movie from `from` to
// `to`: one inside each clip that plays there (see BeatClock::WarmUpBeats).
std::vector<float> WarmUpBeatsOf(MovieNode* movie, float from, float to);

// An offscreen picture that the movie draws into in place of the window.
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
  Texture* color_;
  Texture* depth_;
  uint32_t framebuffer_;
};
