#include "document/ImageFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "render/Mipmaps.h"
#include "render/Texture.h"

// Only the two formats a texture is read from, from memory: the file was
// read (and its path checked) by the caller.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS 65536
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// A deflate stream expands at most 1032 times, and a 1-bit PNG holds 8
// pixels a byte; JPEGs are smaller still. Anything claiming more pixels
// than that for its length is not telling the truth.
constexpr uint64_t kMaxPixelsPerFileByte = 1032 * 8;
constexpr uint64_t kPixelsAnyFileMayClaim = 1 << 20;

constexpr int32_t kRGBA8 = 0, kRGBA16 = 1, kRGBA16F = 2, kRGBA32F = 3;

struct FreeStb {
  void operator()(void* pixels) const { stbi_image_free(pixels); }
};

// Writes one texel of `format` from straight RGBA in [0, 1] (as `unit`
// steps of `scale`), as blue, green, red, alpha.
template <typename Channel>
void WritePixels(const Channel* rgba, int32_t width, int32_t height, float scale, int32_t format, uint8_t* out) {
  const size_t texelBytes = static_cast<size_t>(TextureBytesPerPixel(format));
  constexpr int kOrder[4] = {2, 1, 0, 3};
  for (int32_t y = 0; y < height; ++y) {
    // Files store the top row first; a texture's first row is v = 0.
    const Channel* row = rgba + static_cast<size_t>(height - 1 - y) * width * 4;
    uint8_t* target = out + static_cast<size_t>(y) * width * texelBytes;
    for (int32_t x = 0; x < width; ++x, target += texelBytes) {
      for (int c = 0; c < 4; ++c) {
        const uint32_t value = row[x * 4 + kOrder[c]];
        const float unit = static_cast<float>(value) / scale;
        switch (format) {
          case kRGBA8: {
            uint8_t byte =
                scale > 255.0f ? static_cast<uint8_t>((value * 255u + 32767u) / 65535u) : static_cast<uint8_t>(value);
            target[c] = byte;
            break;
          }
          case kRGBA16: {
            uint16_t word = scale > 255.0f ? static_cast<uint16_t>(value) : static_cast<uint16_t>(value * 257u);
            std::memcpy(target + c * 2, &word, 2);
            break;
          }
          case kRGBA16F: {
            uint16_t half = FloatToHalf(unit);
            std::memcpy(target + c * 2, &half, 2);
            break;
          }
          default: std::memcpy(target + c * 4, &unit, 4); break;
        }
      }
    }
  }
}

}  // namespace

bool LooksLikeImageFile(const uint8_t* data, size_t size) {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
  static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
  return (size >= sizeof kPng && std::memcmp(data, kPng, sizeof kPng) == 0) ||
         (size >= sizeof kJpeg && std::memcmp(data, kJpeg, sizeof kJpeg) == 0);
}

bool DecodeImageFile(const uint8_t* data, size_t size, int32_t format, int32_t maxSide, DecodedImage* image,
                     std::string* reason) {
  if (size == 0 || size > static_cast<size_t>(INT32_MAX)) {
    *reason = size == 0 ? "the file is empty" : "the file is too large to be an image";
    return false;
  }
  if (!LooksLikeImageFile(data, size)) {
    *reason = "it is not a PNG or JPEG file";
    return false;
  }
  const int length = static_cast<int>(size);
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
    *reason = std::string("it is not an image the player can read (") + stbi_failure_reason() + ")";
    return false;
  }
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (width <= 0 || height <= 0 || width > maxSide || height > maxSide ||
      pixels > kPixelsAnyFileMayClaim + kMaxPixelsPerFileByte * size) {
    *reason = "its size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is refused (" +
              (width > maxSide || height > maxSide ? "sides up to " + std::to_string(maxSide)
                                                   : "more than " + std::to_string(size) + " bytes can hold") +
              ")";
    return false;
  }
  const bool sixteenBits = stbi_is_16_bit_from_memory(data, length) != 0;
  if (format == kImageNaturalFormat) format = sixteenBits ? kRGBA16 : kRGBA8;
  std::unique_ptr<void, FreeStb> decoded(
      sixteenBits ? static_cast<void*>(stbi_load_16_from_memory(data, length, &width, &height, &channels, 4))
                  : static_cast<void*>(stbi_load_from_memory(data, length, &width, &height, &channels, 4)));
  if (!decoded) {
    *reason = std::string("it cannot be decoded (") + stbi_failure_reason() + ")";
    return false;
  }
  image->width = width;
  image->height = height;
  image->format = format;
  image->bytes = static_cast<size_t>(pixels) * static_cast<size_t>(TextureBytesPerPixel(format));
  image->pixels.reset(new uint8_t[image->bytes]);
  if (sixteenBits) {
    WritePixels(static_cast<const uint16_t*>(decoded.get()), width, height, 65535.0f, format, image->pixels.get());
  } else {
    WritePixels(static_cast<const uint8_t*>(decoded.get()), width, height, 255.0f, format, image->pixels.get());
  }
  return true;
}
