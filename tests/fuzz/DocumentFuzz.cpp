// The document loader on any text, on a real OpenGL context with the
// engine's stubs, so texture and mesh payloads reach the GPU. Each document
// is deleted again, which takes every node of its load with it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Engine.h"
#include "core/Document.h"
#include "document/JSONDeserializer.h"
#include "platform/Text.h"
#include "platform/Window.h"

namespace {
constexpr int kWindowSize = 32;
std::unique_ptr<platform::Window> window;
std::unique_ptr<Engine> engine;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::WindowOptions options;
  options.fullscreen = false;
  options.visible = false;
  options.width = options.height = kWindowSize;
  std::string error;
  window = platform::Window::Create(options, &error);
  if (!window) {
    std::fprintf(stderr, "No OpenGL window (run under xvfb-run): %s\n", error.c_str());
    std::exit(1);
  }
  engine = std::make_unique<Engine>();
  if (!engine->Start(platform::FromUtf8(ENGINE_STUBS_DIR).c_str())) std::exit(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  delete LoadDocumentFromText(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
