// Base64Decode on any text: never reads or writes outside its buffers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/Base64.h"

using namespace document;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string decoded = Base64Decode(text);
  if (decoded.size() > size) __builtin_trap();
  uint8_t small[7];
  Base64DecodeInto(text, small, sizeof small);
  return 0;
}
