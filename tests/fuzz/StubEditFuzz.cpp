// A stub of the engine's library replaced by any text while a document that
// uses it goes on drawing, as a maker's saves reach development mode: the
// passes built from the stub rebuild at once, or keep their last working program
// when the text no longer analyses or compiles. The first byte picks the
// stub, the rest is its new text (with the first byte's top bit set, the
// second says how many times the text's middle repeats: long chains and
// deep brackets, which a compiler may not take); the stub's own text comes back after
// each input, so every input meets the document drawn as it was loaded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "core/Document.h"
#include "document/JSONDeserializer.h"
#include "shaders/Pass.h"
#include "shaders/StubLibrary.h"
#include "tests/fuzz/FuzzEngine.h"
#include "tests/fuzz/RepeatedText.h"
#include "timeline/MovieNode.h"

using namespace core;
using namespace render;
using namespace document;
using namespace shaders;
using namespace timeline;

using namespace app;

namespace {
constexpr int kWindowSize = 32;
std::unique_ptr<FuzzEngine> fuzzEngine;
std::unique_ptr<Document> loaded;
std::vector<std::string> originals;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void DrawSome() {
  BringUpToDate(loaded.get());
  MovieNode* movie = MovieOf(loaded.get());
  const float length = movie ? movie->GetLength() : 0.0f;
  for (float share : {0.1f, 0.5f, 0.9f}) {
    CallFrameCallbacks(length * share);
    DrawMovie(movie, *fuzzEngine->screen, length * share);
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzEngine = std::make_unique<FuzzEngine>(kWindowSize);
  const char* path = std::getenv("STUB_EDIT_DOCUMENT");
  loaded.reset(LoadDocumentFromText(ReadFile(path ? path : "")));
  if (!loaded) {
    std::fprintf(stderr, "STUB_EDIT_DOCUMENT names no document that loads.\n");
    std::exit(1);
  }
  for (const char* name : RequiredStubs())
    originals.push_back(ReadFile(std::string(ENGINE_STUBS_DIR) + name + ".shader"));
  Pass::KeepLastProgramOnFailure(true);
  DrawSome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  constexpr uint8_t kRepeatBit = 0x80;
  const size_t stub = (data[0] & ~kRepeatBit) % originals.size();
  const char* name = RequiredStubs()[stub];
  const bool repeated = (data[0] & kRepeatBit) != 0 && size >= 2;
  stubLibrary->AddStub(name, repeated ? RepeatedText(data + 2, size - 2, data[1])
                                      : std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  stubLibrary->RebuildPassesOf(name);
  DrawSome();
  stubLibrary->AddStub(name, originals[stub]);
  stubLibrary->RebuildPassesOf(name);
  DrawSome();
  return 0;
}
