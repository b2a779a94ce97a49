/*
 * Creates textures, meshes and vertex formats and decides who frees them. Meshes and formats
 * belong to the manager and go with it, while textures are not tracked and must be handed back
 * through DeleteTexture. Texture work is passed on to openGLAPI, which must be set before the
 * first texture is made.
 */
#include "render/ResourceManager.h"

#include <algorithm>

#include "render/Mesh.h"
#include "render/OpenGLAPI.h"

namespace render {

ResourceManager* resourceManager = nullptr;

namespace {

// Bytes per attribute, indexed by the attribute's bit position in a format mask.
constexpr int32_t kAttributeBytes[VertexFormat::kAttributeCount] = {12, 8, 12, 12};
// The layouts documents and the pipeline use, made up front.
constexpr uint32_t kCommonMasks[] = {1, 5, 7, 15, 3};

}  // namespace

ResourceManager::ResourceManager() {
  for (uint32_t mask : kCommonMasks) GetVertexFormat(mask);
}

ResourceManager::~ResourceManager() {
  for (Mesh* mesh : meshes_) delete mesh;
  meshes_.clear();
  formats_.clear();
}

Texture* ResourceManager::CreateTexture(int32_t width, int32_t height, int32_t format, const void* pixels,
                                        bool multisample, bool repeat, int32_t samples) {
  auto* texture = new Texture();
  texture->format = format;
  texture->width = width;
  texture->height = height;
  texture->multisample = multisample;
  texture->samples = multisample ? std::max(samples, 1) : 1;
  texture->name = openGLAPI->CreateTexture(width, height, format, multisample, repeat, false, texture->samples);
  if (pixels) openGLAPI->UploadTexture(texture->name, width, height, format, pixels, false);
  return texture;
}

Texture* ResourceManager::CreateTextureFromData(int32_t width, int32_t height, int32_t format,
                                                std::unique_ptr<uint8_t[]> pixels) {
  // Refused before any OpenGL object is made; the pixels are freed with the argument.
  if (TextureBytesPerPixel(format) == 0) return nullptr;
  auto* texture = new Texture();
  texture->format = format;
  texture->width = width;
  texture->height = height;
  texture->name = openGLAPI->CreateTexture(width, height, format, false, true, true);
  // Without pixels too, so the mipmap levels exist and the texture samples.
  openGLAPI->UploadTexture(texture->name, width, height, format, pixels.get(), true);
  if (pixels) texture->pixelBytes = width * height * TextureBytesPerPixel(format);
  // Moved only after the upload has read them; the texture keeps the copy from here on.
  texture->pixels = std::move(pixels);
  return texture;
}

void ResourceManager::DeleteTexture(Texture* texture) {
  if (!texture) return;
  openGLAPI->DeleteTexture(texture->name);
  delete texture;
}

// Builds each layout once per mask, so equal masks give the same pointer, valid as long as the
// manager lives.
const VertexFormat* ResourceManager::GetVertexFormat(uint32_t mask) {
  std::unique_ptr<VertexFormat>& format = formats_[mask];
  if (format) return format.get();
  format = std::make_unique<VertexFormat>();
  format->mask = mask;
  for (int32_t i = 0; i < VertexFormat::kAttributeCount; ++i) {
    if (!(mask & (1u << i))) continue;
    // The stride so far is the element's offset. Mask 5 has bits 0 and 2: offsets 0 and 12, stride
    // 24.
    format->elements.push_back({i, kAttributeBytes[i], format->stride});
    format->stride += kAttributeBytes[i];
  }
  // Needs its own loop: push_back may move the elements, which would leave earlier pointers
  // dangling.
  for (const VertexFormat::Element& element : format->elements) format->byAttribute[element.attribute] = &element;
  return format.get();
}

Mesh* ResourceManager::CreateMesh() {
  Mesh* mesh = new Mesh();
  meshes_.insert(mesh);
  return mesh;
}

void ResourceManager::DeleteMesh(Mesh* mesh) {
  // A mesh not in the set is ignored, so only meshes made by CreateMesh are deleted.
  if (!mesh || !meshes_.erase(mesh)) return;
  delete mesh;
}

}  // namespace render
