// Document loading against a bare rapidjson parse of the same text, and
// Base64 decoding against memcpy of the same number of bytes.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/Logger.h"
#include "document/Base64.h"
#include "document/JSONDeserializer.h"
#include "platform/Window.h"
#include "render/OpenGLAPI.h"
#include "render/RenderPipeline.h"
#include "render/ResourceManager.h"
#include "shaders/ShaderFolder.h"
#include "shaders/StubLibrary.h"
#include "platform/Text.h"
#include "tools/docbuilder/DocumentBuilder.h"
#include "tools/production/Production.h"

namespace {

const std::string& DemoText() {
  static const std::string text = MakeDemoDocument(ENGINE_STUBS_DIR);
  return text;
}

void RapidjsonParse(benchmark::State& state) {
  const std::string& text = DemoText();
  for (auto _ : state) {
    rapidjson::Document dom;
    dom.Parse(text.c_str());
    benchmark::DoNotOptimize(dom.IsObject());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(RapidjsonParse)->Unit(benchmark::kMillisecond);

void LoadDocument(benchmark::State& state) {
  const std::string& text = DemoText();
  for (auto _ : state) benchmark::DoNotOptimize(LoadDocumentFromText(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(LoadDocument)->Unit(benchmark::kMillisecond);

std::string Base64Text(size_t bytes) {
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
  return docbuilder::Base64Encode(data);
}

void Base64Decoding(benchmark::State& state) {
  const std::string text = Base64Text(static_cast<size_t>(state.range(0)));
  std::vector<uint8_t> out(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Base64DecodeInto(text, out.data(), out.size()));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Base64Decoding)->Arg(16 << 20);

void Memcpy(benchmark::State& state) {
  std::vector<uint8_t> in(static_cast<size_t>(state.range(0)), 1), out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Memcpy)->Arg(16 << 20);

}  // namespace

int main(int argc, char** argv) {
  // Loading uploads textures and meshes, and solid materials need the
  // pipeline: the same engine the player starts, in a hidden window.
  platform::WindowOptions options;
  options.fullscreen = false;
  options.visible = false;
  options.width = options.height = 64;
  std::string error;
  auto window = platform::Window::Create(options, &error);
  if (!window) {
    std::fprintf(stderr, "no OpenGL window (run under xvfb-run): %s\n", error.c_str());
    return 1;
  }
  openGLAPI = new OpenGLAPI();
  resourceManager = new ResourceManager();
  stubLibrary = new StubLibrary();
  ScanShaderFolder(platform::FromUtf8(ENGINE_STUBS_DIR));
  renderPipeline = new RenderPipeline();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
