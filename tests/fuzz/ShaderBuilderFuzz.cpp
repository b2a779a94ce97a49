// Two stub texts, split at the first NUL byte, through stub nodes and the
// shader builder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shaders/ShaderBuilder.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"

using namespace core;
using namespace render;
using namespace shaders;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  stubLibrary = new StubLibrary();
  stubLibrary->AddStub("uber", ":name \"uber\"\nSHADER {}\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t split = text.find('\0');
  StubNode vertex, fragment;
  vertex.source.DefaultNode().SetValue(text.substr(0, split));
  fragment.source.DefaultNode().SetValue(split == std::string::npos ? std::string() : text.substr(split + 1));
  vertex.Update();
  fragment.Update();
  if (!fragment.GetParamSlots().empty() && fragment.GetParamSlots()[0].second) {
    // Feed the first parameter from the other stub, as graphs do.
    fragment.GetParamSlots()[0].second->Connect(&vertex);
  }
  ShaderBuilder::FromStubs(&vertex, &fragment);
  return 0;
}
