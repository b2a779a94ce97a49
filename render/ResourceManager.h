#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "render/Texture.h"
#include "render/VertexFormat.h"

namespace render {

class Mesh;

// Owns meshes and vertex formats, and makes textures for their owners.
class ResourceManager {
 public:
  ResourceManager();
  ~ResourceManager();
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  // Render-target attachments: no mipmaps; `pixels`, when given, is only read.
  // A multisample texture has `samples` samples a pixel.
  Texture* CreateTexture(int32_t width, int32_t height, int32_t format, const void* pixels, bool multisample,
                         bool repeat, int32_t samples = 1);
  // Document textures: mipmapped and repeating; the record keeps `pixels`.
  // Null for a format with no name.
  Texture* CreateTextureFromData(int32_t width, int32_t height, int32_t format, std::unique_ptr<uint8_t[]> pixels);
  void DeleteTexture(Texture* texture);
  const VertexFormat* GetVertexFormat(uint32_t mask);
  Mesh* CreateMesh();
  void DeleteMesh(Mesh* mesh);
  size_t MeshCount() const { return meshes_.size(); }

 private:
  std::map<uint32_t, std::unique_ptr<VertexFormat>> formats_;
  std::set<Mesh*> meshes_;
};

// Created by the player after the device layer; null otherwise.
extern ResourceManager* resourceManager;

}  // namespace render
