/*
 * Brings up the global services that the rest of the engine reaches through plain pointers, then
 * loads, updates and draws documents with them. Start makes the services in order of dependence
 * and the destructor removes them in reverse, so documents and offscreen outputs have to live
 * between the two. A document is loaded, brought up to date, asked for its tempo and clips, and
 * then drawn one beat at a time. When the picture's shape differs from the window's, drawing is
 * redirected to an offscreen output and copied into the window afterwards.
 */
#include "app/Engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <string>

#include "app/BeatClock.h"
#include "core/Document.h"
#include "core/FrameCallbacks.h"
#include "core/Logger.h"
#include "core/PropertiesNode.h"
#include "core/System.h"
#include "document/JSONDeserializer.h"
#include "pipeline/RenderPipeline.h"
#include "platform/Text.h"
#include "render/GlobalUniforms.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"
#include "render/ResourceManager.h"
#include "render/Texture.h"
#include "shaders/ShaderFolder.h"
#include "shaders/StubLibrary.h"
#include "timeline/ClipNode.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace document;
using namespace shaders;
using namespace pipeline;
using namespace timeline;

namespace app {

namespace {

constexpr uint32_t kBlack = 0x000000;
// Goes on after a missing stub, so that one run logs them all.
bool HasRequiredStubs() {
  bool complete = true;
  for (const char* name : RequiredStubs()) {
    if (stubLibrary->HasStub(name)) continue;
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"HasRequiredStubs"),
                  "The stub \"%s\" is missing: engine/main/%s.shader could not be read.", name, name);
    complete = false;
  }
  return complete;
}

}  // namespace

const std::vector<const char*>& RequiredStubs() {
  // The stubs the engine itself builds programs from.
  static const std::vector<const char*> stubs = {"uber",
                                                 "material/solid/solidPass-vertex",
                                                 "material/solid/solidPass-fragment",
                                                 "material/solid/shadowPass-vertex",
                                                 "material/solid/shadowPass-fragment",
                                                 "postprocess/fullscreen-vertex",
                                                 "postprocess/gaussianblur-horizontal-first",
                                                 "postprocess/gaussianblur-horizontal",
                                                 "postprocess/gaussianblur-vertical",
                                                 "postprocess/gaussianblur-blend-msaa",
                                                 "postprocess/depth-of-field"};
  return stubs;
}

// On failure the services made so far stay in their globals until the destructor deletes them.
bool Engine::Start(const wchar_t* shaderFolder) {
  openGLAPI = new OpenGLAPI();
  if (!openGLAPI->IsUsable()) return false;
  resourceManager = new ResourceManager();
  stubLibrary = new StubLibrary();
  openGLAPI->ResetState();
  // The check below asks the stub library, so the folder has to be read first.
  ScanShaderFolder(shaderFolder);
  if (!HasRequiredStubs()) return false;
  renderPipeline = new RenderPipeline();
  return true;
}

// Each pointer is cleared once deleted, because other code tests these globals to see whether the
// engine is running.
Engine::~Engine() {
  delete renderPipeline;
  renderPipeline = nullptr;
  delete stubLibrary;
  stubLibrary = nullptr;
  delete resourceManager;
  resourceManager = nullptr;
  delete openGLAPI;
  openGLAPI = nullptr;
}

// The caller owns the returned document; null means that it could not be read or built.
Document* LoadDocumentFile(const wchar_t* path) {
  // Nodes find the engine's services as they are made.
  assert(openGLAPI && resourceManager && stubLibrary && renderPipeline &&
         "start the engine (Engine::Start) before loading a document");
  const std::string* file = InternFileName(platform::ToUtf8(path));
  LogSubjectScope subject(file, nullptr);
  std::string text;
  if (!System::ReadTextFile(path, &text)) return nullptr;
  bool nodesRead = false;
  Document* document =
      LoadDocumentFromText(text, &nodesRead, PayloadReading::kWhileParsing, ConnectingOrder::kDependencyFirst, file);
  // nodesRead tells a text that parsed but has no document in it from one that failed earlier, for
  // which this message would be wrong.
  if (!document && nodesRead) {
    Logger::PrintW(LogLevel::Error, LOG_PREFIX(L"LoadDocumentFile"), L"%s holds no \"Document\" node.", path);
  }
  return document;
}

// A null document gives a null movie, which DrawMovie and WarmUpBeatsOf accept.
MovieNode* MovieOf(Document* document) { return document ? document->movie.Get() : nullptr; }

void DrawMovie(MovieNode* movie, RenderTarget& screen, float time) {
  if (movie) {
    movie->Draw(screen, time);
    return;
  }
  GlobalUniforms globals{};
  // The clear acts on the bound framebuffer, so the screen is bound first.
  screen.BindScreen(globals);
  openGLAPI->Clear(true, true, kBlack);
}

// In beats per minute: 120 becomes 2 beats per second in BeatClock::TempoFactor. Unlike MovieOf,
// this needs a document that is not null.
float ReadTempo(Document* document) {
  PropertiesNode* properties = document->properties.Get();
  if (!properties) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"ReadTempo"), "Document has no properties node; tempo is %g BPM.",
                  PropertiesNode::kDefaultBpm);
    return PropertiesNode::kDefaultBpm;
  }
  return properties->bpm.GetValue();
}

void BringUpToDate(Document* document) {
  std::vector<Node*> nodes;
  Node::CollectNodes(document, nodes, CollectMode::Inputs);
  for (Node* node : nodes) node->Update();
}

// The beats come track by track, not sorted by time. With a range of 8 to 16, a clip at 4 of
// length 8 plays from 8 to 12 and gives beat 10; a clip starting at 16 gives none. Without a movie
// the result is empty.
std::vector<float> WarmUpBeatsOf(MovieNode* movie, float from, float to) {
  std::vector<BeatClock::ClipSpan> clips;
  for (int track = 0; movie && track < MovieNode::kTrackCount; ++track) {
    for (ClipNode* clip : movie->GetTrack(track)) {
      clip->Update();
      clips.push_back({clip->startTime.GetValue(), clip->clipLength.GetValue()});
    }
  }
  return BeatClock::WarmUpBeats(clips, from, to);
}

void CallFrameCallbacks(float time) {
  for (const FrameCallback& callback : FrameCallbacks()) callback(time);
}

// Needs a started engine. Failure is not reported here, so ask IsComplete before drawing.
OffscreenOutput::OffscreenOutput(int width, int height) : width_(width), height_(height) {
  color_ = resourceManager->CreateTexture(width, height, TextureFormat::RGBA8, nullptr, false, false);
  depth_ = resourceManager->CreateTexture(width, height, TextureFormat::Depth, nullptr, false, false);
  framebuffer_ = openGLAPI->CreateFrameBuffer(depth_->name, color_->name, false);
}

bool OffscreenOutput::IsComplete() const { return openGLAPI->IsFrameBufferComplete(framebuffer_); }

// The framebuffer refers to both textures, so it goes before them.
OffscreenOutput::~OffscreenOutput() {
  openGLAPI->DeleteFrameBuffer(framebuffer_);
  resourceManager->DeleteTexture(color_);
  resourceManager->DeleteTexture(depth_);
}

// Leaves this framebuffer bound; the earlier one is not bound again.
std::vector<uint8_t> OffscreenOutput::Read() {
  openGLAPI->BindFrameBuffer(framebuffer_);
  // Direct draws may leave alpha below 1; the frame sinks drop alpha, so it
  // is not made opaque here, on the drawing thread.
  return openGLAPI->ReadPixels(0, 0, width_, height_);
}

// The largest centred area of the given shape. At 16:9, a 2000x900 window gives 1600x900 with left
// 200, and 1920x1200 gives 1920x1080 with bottom 60. An aspect that is zero, negative or NaN fills
// the window. A side that would round to 0 becomes 1 pixel.
PictureArea FitToAspect(int windowWidth, int windowHeight, double aspect) {
  PictureArea area{0, 0, windowWidth, windowHeight};
  if (!(aspect > 0) || windowWidth <= 0 || windowHeight <= 0) return area;
  if (windowWidth > windowHeight * aspect) {
    area.width = std::max(1, static_cast<int>(std::lround(windowHeight * aspect)));
    area.left = (windowWidth - area.width) / 2;
  } else {
    area.height = std::max(1, static_cast<int>(std::lround(windowWidth / aspect)));
    area.bottom = (windowHeight - area.height) / 2;
  }
  return area;
}

// The screen is held by reference and must outlive this object, whose destructor gives it back its
// own framebuffer.
Letterbox::Letterbox(RenderTarget& screen, double aspect)
    : screen_(screen), window_(screen.outputFramebuffer), aspect_(aspect) {}

Letterbox::~Letterbox() { screen_.outputFramebuffer = window_; }

// Call before drawing a frame, as it decides which framebuffer the screen draws to.
void Letterbox::Fit(int windowWidth, int windowHeight) {
  // A minimised window can have no pixels: the picture waits at its size.
  if (windowWidth <= 0 || windowHeight <= 0) return;
  const PictureArea area = FitToAspect(windowWidth, windowHeight, aspect_);
  const bool bars = area.width != windowWidth || area.height != windowHeight;
  if (area.width != screen_.Width() || area.height != screen_.Height()) {
    screen_.Resize({static_cast<float>(area.width), static_cast<float>(area.height)});
  }
  if (!bars) {
    // Without bars the picture goes straight to the window and Present has nothing to copy.
    picture_.reset();
  } else if (!picture_ || area.width != area_.width || area.height != area_.height) {
    picture_ = std::make_unique<OffscreenOutput>(area.width, area.height);
  }
  // Stored only after the comparison with the old size. Widening 2000x900 to 2100x900 at 16:9
  // keeps the 1600x900 output and just moves left from 200 to 250.
  area_ = area;
  screen_.outputFramebuffer = picture_ ? picture_->Framebuffer() : window_;
}

// Call after the frame is drawn. The clear paints the bars, and the copy is pixel for pixel
// because both rectangles have the same size.
void Letterbox::Present() {
  if (!picture_) return;
  openGLAPI->BindFrameBuffer(window_);
  openGLAPI->Clear(true, true, kBlack);
  openGLAPI->BlitFrameBuffer(picture_->Framebuffer(), window_, 0, 0, area_.width, area_.height, area_.left,
                             area_.bottom, area_.left + area_.width, area_.bottom + area_.height);
}

std::string ProductionTitle(Document* document) {
  MovieNode* movie = MovieOf(document);
  if (movie && !movie->GetName().empty()) return movie->GetName();
  return "Demo player";
}

}  // namespace app
