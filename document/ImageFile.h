#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace document {

// PNG and JPEG files turned into a texture's pixels: channels blue, green,
// red, alpha, the bottom row first, in the texture format asked for.
struct DecodedImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;  // a texture format code
  std::unique_ptr<uint8_t[]> pixels;
  size_t bytes = 0;
};

// The format a file's pixels keep best: RGBA16 for a 16-bit PNG, else RGBA8.
constexpr int32_t kImageNaturalFormat = -1;

// Decodes a PNG or JPEG held in `data` into `format` (a texture format code
// or kImageNaturalFormat). `maxSide` bounds both sides. The sizes a file
// declares are checked against its length before anything is allocated.
// False with the reason when the file is not such an image or is refused.
bool DecodeImageFile(const uint8_t* data, size_t size, int32_t format, int32_t maxSide, DecodedImage* image,
                     std::string* reason);

}  // namespace document
