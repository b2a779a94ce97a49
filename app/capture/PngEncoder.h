#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct libdeflate_compressor;

namespace app {

// Encodes frames as RGB PNG files. A capture writes hundreds of frames a
// minute from a thread that shares the processor with the renderer, so the
// encoder keeps its compressor and buffers from frame to frame, and uses
// libdeflate, which compresses several times as fast as zlib at a like size.
class PngEncoder {
 public:
  PngEncoder();
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // The whole file for RGBA pixels given bottom row first, as OpenGL reads
  // them back; alpha is left out, as frames are opaque. Empty when memory
  // ran out.
  const std::vector<uint8_t>& Encode(const std::vector<uint8_t>& pixels, int width, int height);

 private:
  void AppendChunk(const char* type, const uint8_t* data, size_t size);

  ::libdeflate_compressor* compressor_;
  std::vector<uint8_t> filtered_;
  std::vector<uint8_t> compressed_;
  std::vector<uint8_t> file_;
};

}  // namespace app
