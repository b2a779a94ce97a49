// DecodeImageFile on any bytes, in each texture format: never reads or
// writes outside its buffers, and what it returns is as large as it says.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/ImageFile.h"
#include "render/Texture.h"

using namespace render;
using namespace document;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int32_t kMaxSide = 4096;
  for (int32_t format : {kImageNaturalFormat, 2}) {
    DecodedImage image;
    std::string reason;
    if (!DecodeImageFile(data, size, format, kMaxSide, &image, &reason)) {
      if (reason.empty()) __builtin_trap();
      continue;
    }
    const size_t bytes = static_cast<size_t>(image.width) * image.height * TextureBytesPerPixel(image.format);
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || bytes != image.bytes) __builtin_trap();
    volatile uint8_t last = image.pixels[image.bytes - 1];
    (void)last;
  }
  return 0;
}
