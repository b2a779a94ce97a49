// The document loader on any text, without an OpenGL context: texture and
// mesh payloads are refused with their error, everything else loads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/JSONDeserializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadDocumentFromText(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
