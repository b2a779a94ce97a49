/*
 * Keeps a mesh's vertices and indices in GPU buffers beside CPU copies, and draws them. The two
 * sizing methods create, replace or drop the buffers, and the upload methods copy as many bytes as
 * were recorded there, so sizing comes before uploading. Draw then matches the shader's attributes
 * to the vertex format. Buffers go through the global openGLAPI, which must still exist when a
 * mesh holding buffers is destroyed.
 */
#include "render/Mesh.h"

#include <cstring>
#include <limits>

#include "core/Logger.h"
#include "core/NodeType.h"

using namespace core;

namespace render {

namespace {

constexpr int32_t kIndexBytes = sizeof(uint32_t);
// The value type each vertex attribute arrives as, whatever the shader declares.
constexpr int32_t kAttributeTypes[VertexFormat::kAttributeCount] = {NodeType::Vec3, NodeType::Vec2, NodeType::Vec3,
                                                                    NodeType::Vec3};

// Takes the product in 64 bits so that an overflow is seen here: 536870912 indices of 4 bytes make
// 2147483648, one past the limit. A negative count fails too.
bool FitsBuffer(int64_t bytes) { return bytes >= 0 && bytes <= std::numeric_limits<int32_t>::max(); }

}  // namespace

Mesh::~Mesh() {
  if (vertexBuffer) openGLAPI->DeleteBuffer(vertexBuffer);
  if (indexBuffer) openGLAPI->DeleteBuffer(indexBuffer);
}

bool Mesh::SetVertexFormat(const VertexFormat* newFormat, int32_t count) {
  int32_t stride = newFormat ? newFormat->stride : 0;
  int64_t bytes = static_cast<int64_t>(count) * stride;
  bool fits = FitsBuffer(bytes);
  if (!fits) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Mesh::SetVertexFormat"),
                  "%d vertices of %d bytes do not fit a vertex buffer.", count, stride);
    count = 0;
    bytes = 0;
  }
  format = newFormat;
  vertexCount = count;
  // The byte size alone decides whether storage is kept: going from 10 vertices of 32 bytes to 20
  // of 16 stays at 320, so the buffer and its old contents remain until the next upload.
  if (bytes == vertexBytes) return fits;
  vertexBytes = static_cast<int32_t>(bytes);
  vertexData.reset(bytes ? new uint8_t[bytes] : nullptr);
  if (vertexBuffer) openGLAPI->DeleteBuffer(vertexBuffer);
  vertexBuffer = bytes ? openGLAPI->CreateVertexBuffer(static_cast<uint32_t>(bytes)) : 0;
  return fits;
}

bool Mesh::SetIndexCount(int32_t count) {
  int64_t bytes = static_cast<int64_t>(count) * kIndexBytes;
  bool fits = FitsBuffer(bytes);
  if (!fits) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Mesh::SetIndexCount"), "%d indices do not fit an index buffer.", count);
    count = 0;
  }
  if (count == indexCount) return fits;
  indexCount = count;
  if (indexBuffer) openGLAPI->DeleteBuffer(indexBuffer);
  indexBuffer = count ? openGLAPI->CreateIndexBuffer(static_cast<uint32_t>(count) * kIndexBytes) : 0;
  return fits;
}

void Mesh::UploadVertices(const void* source) {
  if (!vertexBytes) return;
  if (void* mapped = openGLAPI->MapVertexBuffer(vertexBuffer)) {
    std::memcpy(mapped, source, static_cast<size_t>(vertexBytes));
    openGLAPI->UnmapVertexBuffer();
  }
  // Copied from the source, so the CPU side is filled even when mapping gave null.
  std::memcpy(vertexData.get(), source, static_cast<size_t>(vertexBytes));
}

void Mesh::UploadIndices(const uint32_t* source) {
  if (!indexCount) return;
  size_t bytes = static_cast<size_t>(indexCount) * kIndexBytes;
  if (void* mapped = openGLAPI->MapIndexBuffer(indexBuffer)) {
    std::memcpy(mapped, source, bytes);
    openGLAPI->UnmapIndexBuffer();
  }
  indexData.assign(source, source + indexCount);
}

void Mesh::Draw(const std::vector<ShaderProgram::Attribute>& attributes, uint32_t instances, int32_t primitive) const {
  // Without vertices every array would read from client memory near null.
  if (!vertexBuffer) return;
  // Bound before the loop, because an attribute pointer refers to the buffer bound when it is set.
  openGLAPI->BindVertexBuffer(vertexBuffer);
  for (const ShaderProgram::Attribute& attribute : attributes) {
    bool known = attribute.usage >= 0 && attribute.usage < VertexFormat::kAttributeCount;
    const VertexFormat::Element* element = known ? format->byAttribute[attribute.usage] : nullptr;
    if (!element) {
      // Enabled arrays persist between draws, so one left on by another mesh has to be turned off
      // here.
      openGLAPI->DisableVertexAttribute(attribute.location);
      continue;
    }
    openGLAPI->EnableVertexAttribute(attribute.location, kAttributeTypes[attribute.usage],
                                     static_cast<uint32_t>(element->offset), format->stride);
  }
  int32_t count = indexBuffer ? indexCount : vertexCount;
  openGLAPI->Draw(indexBuffer, count, primitive, static_cast<int32_t>(instances));
}

}  // namespace render
