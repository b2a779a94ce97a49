/*
 * Turns a Static Mesh's document entry into a GPU mesh owned by its node. ReadMeshPayload takes
 * one of two paths: a model file named by the entry, or vertices and indices written in the entry
 * itself. Inline data is checked for kind, sign and size before its lists are taken, and bad
 * indices are then replaced. Both paths end in UploadMesh, which creates the mesh, fills it and
 * passes it to the node. An entry that is refused leaves the node's mesh as it was.
 */
#include "scene/MeshPayload.h"

#include <limits>
#include <new>
#include <vector>

#include "core/Logger.h"
#include "document/FilePayloads.h"
#include "document/PayloadSource.h"
#include "render/Mesh.h"
#include "render/ResourceManager.h"
#include "scene/MeshNode.h"

using namespace core;
using namespace render;
using namespace document;

namespace scene {

using rapidjson::Value;

namespace {

// Upper limit for a vertex buffer in bytes. It is held in 64 bits so that sizes above it can still
// be computed and compared.
constexpr int64_t kMaxBufferBytes = std::numeric_limits<int32_t>::max();
constexpr int32_t kFloatBytes = sizeof(float);

// The mesh belongs to this function until SetMesh hands it to the node, which must be a MeshNode
// because the cast is unchecked. The upload calls get bare pointers without a length, so format
// and counts are set before them and must match the vectors.
void UploadMesh(Node* node, uint32_t mask, int32_t vertexCount, const std::vector<float>& vertices, int32_t indexCount,
                const std::vector<uint32_t>& indices) {
  Mesh* mesh = resourceManager->CreateMesh();
  try {
    mesh->SetVertexFormat(resourceManager->GetVertexFormat(mask), vertexCount);
    mesh->UploadVertices(vertices.data());
    mesh->SetIndexCount(indexCount);
    mesh->UploadIndices(indices.data());
  } catch (const std::bad_alloc&) {
    // The node has not seen the mesh yet, so nobody else would delete it when memory runs out. The
    // exception still goes on to the caller.
    resourceManager->DeleteMesh(mesh);
    throw;
  }
  static_cast<MeshNode*>(node)->SetMesh(mesh);
}

void ReadMeshFilePayload(PayloadSource& source, Node* node) {
  // Asked before the file is read: without a GPU there is nowhere to put the result.
  if (!source.HasGpu()) return;
  ImportedMesh mesh;
  if (!ReadMeshFile(source.Entry(), source.Id(), source.NamedFiles(), &mesh)) return;
  UploadMesh(node, kImportedVertexFormat, static_cast<int32_t>(mesh.VertexCount()), mesh.vertices,
             static_cast<int32_t>(mesh.indices.size()), mesh.indices);
}

// Indices past the vertices would make the GPU read outside the buffer:
// they become 0, with one error.
void ClampIndices(std::vector<uint32_t>& indices, int32_t vertexCount, bool wellFormed, int32_t id) {
  // With 3 vertices, the indices 0, 1, 3 become 0, 1, 0. The flag comes in false when the list
  // already held unusable entries, so both kinds of mistake share one message.
  for (uint32_t& index : indices) {
    if (index >= static_cast<uint32_t>(vertexCount)) {
      index = 0;
      wellFormed = false;
    }
  }
  if (wellFormed) return;
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"ClampIndices"),
                "Node %d: 'indices' holds entries that are not vertex numbers below %d; they are taken as 0.", id,
                vertexCount);
}

}  // namespace

// A "file" member takes precedence, and inline vertices beside it are not looked at. Each failed
// check returns before anything is created.
void ReadMeshPayload(PayloadSource& source, Node* node) {
  if (source.Member("file")) {
    ReadMeshFilePayload(source, node);
    return;
  }
  const int32_t id = source.Id();
  int32_t mask, vertexCount;
  if (!source.RequiredInt("format", &mask) || !source.RequiredInt("vertexcount", &vertexCount)) return;
  const Value* vertices = source.Required("vertices", &Value::IsArray, "array");
  if (!vertices || !source.HasGpu()) return;
  const Value* indices = source.Member("indices");
  int32_t indexCount = 0;
  if (indices) {
    // "indices" may be absent, so Member looks it up first. Required is called just for an entry
    // of the wrong kind, and its result is not needed.
    if (!indices->IsArray()) {
      source.Required("indices", &Value::IsArray, "array");
      return;
    }
    if (!source.RequiredInt("indexcount", &indexCount)) return;
  }
  // Must come before the casts to unsigned types below, where a count of -1 would turn into a huge
  // number.
  if (vertexCount < 0 || indexCount < 0) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"ReadMeshPayload"),
                  "Node %d: mesh of %d vertices and %d indices refused: a count is negative.", id, vertexCount,
                  indexCount);
    return;
  }
  const VertexFormat* format = resourceManager->GetVertexFormat(static_cast<uint32_t>(mask));
  if (vertexCount == 0 || format->stride == 0) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"ReadMeshPayload"),
                  "Node %d: mesh refused: it has no vertex data (%d vertices of format %d), so it draws nothing.", id,
                  vertexCount, mask);
    return;
  }
  // Stride is in bytes: in format 15 it is 44, or 11 floats, so 3 vertices need 33 floats. The
  // product is taken in 64 bits because a large vertexCount would overflow 32.
  int64_t floatCount = static_cast<int64_t>(vertexCount) * (format->stride / kFloatBytes);
  // Missing vertices are filled with zeros, so a short entry could otherwise ask for a huge
  // buffer. A number takes at least one character of text, so a count above the text's length
  // cannot be backed by real data.
  if (floatCount * kFloatBytes > kMaxBufferBytes || static_cast<uint64_t>(floatCount) > source.TextLength() ||
      static_cast<uint64_t>(indexCount) > source.TextLength()) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"ReadMeshPayload"),
                  "Node %d: mesh of %d vertices and %d indices refused: more than the document can hold.", id,
                  vertexCount, indexCount);
    return;
  }
  // Raised after the checks above, so an entry that is refused anyway does not end in an
  // out-of-memory error.
  if (source.OutOfMemory()) throw std::bad_alloc();
  NumberList<float> vertexList = source.TakeFloats(*vertices);
  if (!vertexList.FitTo(static_cast<size_t>(floatCount))) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"ReadMeshPayload"),
                  "Node %d: 'vertices' holds entries that are not numbers; they are taken as 0.", id);
  }
  NumberList<uint32_t> indexList;
  if (indices) indexList = source.TakeIndices(*indices);
  // Without "indices" the list is empty and indexCount is 0, which makes UploadMesh build a mesh
  // drawn in vertex order.
  const bool wellFormed = indexList.FitTo(static_cast<size_t>(indexCount));
  if (indices) ClampIndices(indexList.values, vertexCount, wellFormed, id);
  UploadMesh(node, static_cast<uint32_t>(mask), vertexCount, vertexList.values, indexCount, indexList.values);
}

}  // namespace scene
