/*
 * Turns a texture format code into bytes per pixel: four 16-bit channels make 8, an unknown code
 * 0.
 */
#include "render/Texture.h"

namespace render {

int32_t TextureBytesPerPixel(int32_t format) {
  switch (format) {
    case TextureFormat::RGBA8: return 4;
    case TextureFormat::RGBA16: return 8;
    case TextureFormat::RGBA16F: return 8;
    case TextureFormat::RGBA32F: return 16;
    case TextureFormat::Depth: return 4;
    default: return 0;
  }
}

}  // namespace render
