#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/OpenGLAPI.h"
#include "render/VertexFormat.h"

namespace render {

// Geometry on the GPU with a CPU copy: one interleaved vertex buffer and an
// optional 32-bit index buffer. Made and released by the ResourceManager.
class Mesh {
 public:
  ~Mesh();

  // Sizes the vertex storage for `count` vertices; false when the size does
  // not fit 31 bits (the mesh is left without vertices).
  bool SetVertexFormat(const VertexFormat* format, int32_t count);
  bool SetIndexCount(int32_t count);
  void UploadVertices(const void* source);
  void UploadIndices(const uint32_t* source);
  void Draw(const std::vector<ShaderProgram::Attribute>& attributes, uint32_t instances, int32_t primitive) const;

  int32_t vertexCount = 0;
  int32_t vertexBytes = 0;
  uint32_t vertexBuffer = 0;
  int32_t indexCount = 0;
  uint32_t indexBuffer = 0;
  const VertexFormat* format = nullptr;
  std::unique_ptr<uint8_t[]> vertexData;
  std::vector<uint32_t> indexData;
};

}  // namespace render
