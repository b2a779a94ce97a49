#pragma once

#include <cstdint>
#include <memory>

#include "render/DeviceTypes.h"

namespace render {

// One 2D or multisample texture on the GPU.
class Texture {
 public:
  int32_t format = TextureFormat::RGBA8;
  int32_t width = 0;
  int32_t height = 0;
  std::unique_ptr<uint8_t[]> pixels;  // the data it was made from, if any
  int32_t pixelBytes = 0;
  uint32_t name = 0;
  bool multisample = false;
  // Samples a pixel: 1 unless a multisample texture was made with more.
  int32_t samples = 1;
};

// 4, 8, 8, 16 and 4 for the four colour formats and depth; 0 otherwise.
int32_t TextureBytesPerPixel(int32_t format);

}  // namespace render
