// The tokenizer and the stub analyzer on any text. An input starting with
// 0xFF is a short one made long: its next byte says how many times its
// middle repeats.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shaders/StubAnalyzer.h"
#include "shaders/Tokenizer.h"
#include "tests/fuzz/RepeatedText.h"

using namespace core;
using namespace shaders;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint8_t kRepeatMarker = 0xFF;
  const std::string text = size >= 2 && data[0] == kRepeatMarker
                               ? RepeatedText(data + 2, size - 2, data[1])
                               : std::string(reinterpret_cast<const char*>(data), size);
  Shaders::Tokenize(text.c_str());
  StubAnalyzer::FromText(text);
  return 0;
}
