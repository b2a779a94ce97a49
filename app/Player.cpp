#include "app/Player.h"

#include <memory>
#include <string>
#include <vector>

#include "app/BeatClock.h"
#include "core/Document.h"
#include "core/FrameCallbacks.h"
#include "core/Logger.h"
#include "core/Node.h"
#include "core/PropertiesNode.h"
#include "core/System.h"
#include "render/GlobalUniforms.h"
#include "document/JSONDeserializer.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Window.h"
#include "render/OpenGLAPI.h"
#include "render/RenderPipeline.h"
#include "render/RenderTarget.h"
#include "render/ResourceManager.h"
#include "shaders/ShaderFolder.h"
#include "shaders/StubLibrary.h"
#include "timeline/MovieNode.h"

namespace {

constexpr int kAudioDevice = 1;
constexpr int kSampleRate = 44100;
constexpr const wchar_t* kMusicFile = L"demo.mp3";
constexpr const wchar_t* kLoadingDocument = L"loading.qmx";
constexpr const wchar_t* kMainDocument = L"demo.qmx";
constexpr const wchar_t* kShaderFolder = L"engine/main/";
// The stubs the engine itself builds programs from.
const char* const kRequiredStubs[] = {"uber",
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

void DebugOutputSink(void*, LogRecord record) { platform::WriteDebugOutput(record.text); }

Document* LoadDocumentFile(const wchar_t* path) {
  std::unique_ptr<char[]> buffer = System::ReadFile(path);
  if (!buffer) return nullptr;
  std::string text(buffer.get());
  buffer.reset();
  Document* document = LoadDocumentFromText(text);
  if (!document) {
    Logger::PrintW(LogLevel::Error, LOG_PREFIX(L"LoadDocumentFile"), L"%s holds no \"Document\" node.", path);
  }
  return document;
}

MovieNode* MovieOf(Document* document) { return document ? document->movie.Get() : nullptr; }

// A document without a movie shows black, like a movie without clips.
void DrawMovie(MovieNode* movie, RenderTarget& screen, float time) {
  if (movie) {
    movie->Draw(screen, time);
    return;
  }
  GlobalUniforms globals{};
  screen.BindScreen(globals);
  openGLAPI->Clear(true, true, 0x000000);
}

platform::AudioOutput::Stream OpenMusic(platform::AudioOutput& audio) {
  std::vector<platform::AudioDevice> devices = platform::AudioOutput::ListDevices();
  for (size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].enabled) {
      Logger::Print(LogLevel::Info, L"[WinMain():100]: ", "dev %d: %s\n", static_cast<int>(i + 1),
                    devices[i].name.c_str());
    }
  }
  if (!audio.Open(kAudioDevice, kSampleRate)) {
    Logger::Print(LogLevel::Error, L"[WinMain():103]: ", "Can't initialize audio output");
  }
  return audio.CreateStreamFromFile(kMusicFile);
}

float ReadTempo(Document* document) {
  PropertiesNode* properties = document->properties.Get();
  if (!properties) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"ReadTempo"), "Document has no properties node; tempo is %g BPM.",
                  PropertiesNode::kDefaultBpm);
    return PropertiesNode::kDefaultBpm;
  }
  return properties->bpm.GetValue();
}

bool HasRequiredStubs() {
  bool complete = true;
  for (const char* name : kRequiredStubs) {
    if (stubLibrary->HasStub(name)) continue;
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"HasRequiredStubs"),
                  "The stub \"%s\" is missing: engine/main/%s.shader could not be read.", name, name);
    complete = false;
  }
  return complete;
}

void DestroyEngine() {
  delete renderPipeline;
  renderPipeline = nullptr;
  delete stubLibrary;
  stubLibrary = nullptr;
  delete resourceManager;
  resourceManager = nullptr;
  delete openGLAPI;
  openGLAPI = nullptr;
}

void BringUpToDate(Document* document) {
  std::vector<Node*> nodes;
  Node::CollectNodes(document, nodes, CollectMode::Inputs);
  for (Node* node : nodes) node->Update();
}

void PlayMovie(platform::Window& window, RenderTarget& screen, MovieNode* movie, float tempoFactor, float length,
               platform::AudioOutput& audio, platform::AudioOutput::Stream music) {
  audio.SetPosition(music, audio.SecondsToBytes(music, 0.0));
  audio.Play(music);
  uint32_t start = platform::Milliseconds();
  bool running = true;
  while (running) {
    if (!window.PumpOneEvent()) break;
    if (window.IsEscapeDown()) break;
    float t = BeatClock::BeatTime(start, platform::Milliseconds(), tempoFactor);
    if (BeatClock::HasEnded(t, length)) break;
    for (const FrameCallback& callback : FrameCallbacks()) callback(t);
    DrawMovie(movie, screen, t);
    window.SwapBuffers();
  }
}

}  // namespace

int RunPlayer() {
  Logger::AddSink(LogSink(nullptr, &DebugOutputSink));
  platform::AudioOutput audio;
  platform::AudioOutput::Stream music = OpenMusic(audio);

  std::string error;
  std::unique_ptr<platform::Window> window = platform::Window::Create(platform::WindowOptions{}, &error);
  if (!window) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"RunPlayer"), "Cannot open the window: %s", error.c_str());
    return 1;
  }
  openGLAPI = new OpenGLAPI();
  resourceManager = new ResourceManager();
  stubLibrary = new StubLibrary();
  openGLAPI->ResetState();
  ScanShaderFolder(kShaderFolder);
  if (!HasRequiredStubs()) {
    DestroyEngine();
    audio.Close();
    return 1;
  }
  renderPipeline = new RenderPipeline();
  // Lives to the end of the process, like the documents that draw into it.
  auto* screen = new RenderTarget({static_cast<float>(window->Width()), static_cast<float>(window->Height())});

  Document* loading = LoadDocumentFile(kLoadingDocument);
  DrawMovie(MovieOf(loading), *screen, 0.0f);
  window->SwapBuffers();

  Document* document = LoadDocumentFile(kMainDocument);
  if (document) {
    BringUpToDate(document);
    MovieNode* movie = MovieOf(document);
    if (!movie) Logger::Print(LogLevel::Warning, LOG_PREFIX(L"RunPlayer"), "Document has no movie to play.");
    float length = movie ? movie->GetLength() : 0.0f;
    float tempoFactor = BeatClock::TempoFactor(ReadTempo(document));
    BeatClock::WarmUp([&](float t) {
      DrawMovie(movie, *screen, t);
      openGLAPI->ClearBuffers(true, true);
      window->SwapBuffers();
    });
    PlayMovie(*window, *screen, movie, tempoFactor, length, audio, music);
  }

  DestroyEngine();
  audio.Close();
  return 0;
}
