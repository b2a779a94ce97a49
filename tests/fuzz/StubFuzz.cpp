// The tokenizer and the stub analyzer on any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shaders/StubAnalyzer.h"
#include "shaders/Tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Shaders::Tokenize(text.c_str());
  StubAnalyzer::FromText(text.c_str());
  return 0;
}
