// The texture and mesh payloads of the document loader.
#include <rapidjson/document.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "core/Logger.h"
#include "core/ValueNode.h"
#include "document/Base64.h"
#include "document/EnumMapper.h"
#include "document/FilePayloads.h"
#include "document/JSONDeserializer.h"
#include "document/JsonMember.h"
#include "document/PayloadSplitter.h"
#include "render/Mesh.h"
#include "render/OpenGLAPI.h"
#include "render/ResourceManager.h"
#include "scene/MeshNode.h"
#include "shaders/StubNode.h"

using rapidjson::Value;

namespace {

// The largest value an int32_t holds, 2147483647, kept as int64_t so that sizes are compared with
// it in 64 bits.
constexpr int64_t kMaxBufferBytes = std::numeric_limits<int32_t>::max();
constexpr int32_t kFloatBytes = sizeof(float);

bool ReadInt(const Value& entry, const char* name, int32_t id, int32_t* out) {
  const Value* value = JsonMember(entry, name);
  if (value && value->IsInt()) {
    *out = value->GetInt();
    return true;
  }
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::ReadPayload"),
                "Node %d: payload skipped, it has no integer member '%s'.", id, name);
  return false;
}

// `isType` points to one of rapidjson's type tests, so the same function serves strings and
// arrays; `typeName` merely words the message. Null means the problem is already logged and the
// caller can just return.
const Value* ReadMember(const Value& entry, const char* name, int32_t id, bool (Value::*isType)() const,
                        const char* typeName) {
  const Value* value = JsonMember(entry, name);
  if (value && (value->*isType)()) return value;
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::ReadPayload"),
                "Node %d: payload skipped, it has no %s member '%s'.", id, typeName, name);
  return nullptr;
}

// Has to pass before the code below touches `resourceManager` or `openGLAPI`, which later steps
// dereference without a test of their own.
bool HasGpu(int32_t id) {
  if (resourceManager && openGLAPI) return true;
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::ReadPayload"),
                "Node %d: payload skipped, there is no OpenGL context to upload it to.", id);
  return false;
}

// Dereferences `openGLAPI`, so HasGpu comes first. A side of 0 passes. The byte limit can bite
// even where the sides are allowed: 16384 x 16384 at 4 bytes per pixel is 1073741824 bytes and
// passes, while at 8 bytes it is 2147483648, one more than the limit.
bool TextureSizeAllowed(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t id) {
  int32_t maxSize = openGLAPI->GetMaxTextureSize();
  int64_t bytes = static_cast<int64_t>(width) * height * bytesPerPixel;
  if (width >= 0 && height >= 0 && width <= maxSize && height <= maxSize && bytes <= kMaxBufferBytes) return true;
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::DeserializeTextureNode"),
                "Node %d: texture of %d x %d pixels refused (sides 0 to %d, at most %lld bytes).", id, width, height,
                maxSize, static_cast<long long>(kMaxBufferBytes));
  return false;
}

// The numbers of a payload array: taken over when the parse decoded them,
// else read from the tree.
template <typename T>
NumberList<T> TakeNumbers(std::optional<NumberList<T>>* decoded, const Value& array) {
  // `decoded` is null when there is no current payload, and the optional is empty when the parse
  // took no such array. The optional stays engaged after the move, so a second call for the same
  // member would get the moved-from list, not a fresh reading of the tree.
  if (decoded && *decoded) return std::move(**decoded);
  NumberList<T> list;
  list.values.reserve(array.Size());
  for (const Value& element : array.GetArray()) AppendPayloadElement(list, element);
  return list;
}

}  // namespace

// An entry with a "file" member is finished by DeserializeTextureFile; otherwise the pixels come
// from the entry itself. No pixel buffer is allocated here until type, sides and document length
// have passed. A refused entry leaves the node's value as it was. `node` must be a TextureNode, as
// the cast at the end is unchecked.
void JSONDeserializer::DeserializeTextureNode(const Value& entry, Node* node, int32_t id) {
  if (DeserializeTextureFile(entry, node, id)) return;
  int32_t width, height;
  if (!ReadInt(entry, "width", id, &width) || !ReadInt(entry, "height", id, &height)) return;
  const Value* type = ReadMember(entry, "type", id, &Value::IsString, "string");
  // A missing "type" skips this lookup, so an entry lacking both members gets one message instead
  // of two.
  const Value* base64 = type ? ReadMember(entry, "base64", id, &Value::IsString, "string") : nullptr;
  if (!base64 || !HasGpu(id)) return;
  std::string typeName(type->GetString(), type->GetStringLength());
  int32_t format = kTextureFormatNames.GetEnumFromString(typeName);
  if (format < 0) {
    Logger::Print(LogLevel::Error, L"[JSONDeserializer::DeserializeTextureNode():172]: ", "Unknown texture type: %s",
                  typeName.c_str());
    return;
  }
  int32_t bytesPerPixel = TextureBytesPerPixel(format);
  if (!TextureSizeAllowed(width, height, bytesPerPixel, id)) return;
  // Comes after TextureSizeAllowed has refused negative sides, which the cast would turn into huge
  // sizes.
  size_t bytes = static_cast<size_t>(width) * height * bytesPerPixel;
  // Short data is padded with zeros, but a few bytes of text must not
  // demand gigabytes: the pixels may not outnumber the document's bytes.
  if (bytes > textLength) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::DeserializeTextureNode"),
                  "Node %d: texture of %d x %d pixels refused: %zu bytes, more than the document can hold.", id, width,
                  height, bytes);
    return;
  }
  if (currentPayload && currentPayload->outOfMemory) throw std::bad_alloc();
  std::unique_ptr<uint8_t[]> pixels;
  size_t decoded;
  if (currentPayload && currentPayload->base64) {
    DecodedBytes& data = *currentPayload->base64;
    decoded = std::min(data.size, bytes);
    // With enough bytes decoded, the parse's buffer is taken over without a copy, even when it is
    // longer than needed. A 2 x 2 texture at 4 bytes per pixel needs 16: of 20 decoded bytes the
    // buffer is kept as it is, while 10 are copied into a new buffer of 16.
    if (decoded == bytes) {
      pixels = std::move(data.data);
    } else {
      // The empty parentheses zero the buffer, which is what makes the part past short data read
      // as zero.
      pixels.reset(new uint8_t[bytes]());
      std::memcpy(pixels.get(), data.data.get(), decoded);
    }
  } else {
    // The parse left no decoded bytes, so the text in the tree is decoded now, with the buffer's
    // size as the limit.
    pixels.reset(new uint8_t[bytes]());
    decoded = Base64DecodeInto(std::string_view(base64->GetString(), base64->GetStringLength()), pixels.get(), bytes);
  }
  if (decoded < bytes) {
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"JSONDeserializer::DeserializeTextureNode"),
                  "Node %d: texture data holds %zu of %zu bytes; the rest is zero.", id, decoded, bytes);
  }
  Texture* texture = resourceManager->CreateTextureFromData(width, height, format, std::move(pixels));
  static_cast<TextureNode*>(node)->SetValue(texture);
}

// "indices" may be absent, which gives an index count of 0, but when present it needs "indexcount"
// too. The counts stated in the entry, not the lengths of the arrays, are what the lists are
// fitted to. Bad counts refuse the mesh, while bad elements are logged and taken as 0.
void JSONDeserializer::DeserializeMeshNode(const Value& entry, Node* node, int32_t id) {
  if (DeserializeMeshFile(entry, node, id)) return;
  int32_t mask, vertexCount;
  if (!ReadInt(entry, "format", id, &mask) || !ReadInt(entry, "vertexcount", id, &vertexCount)) return;
  const Value* vertices = ReadMember(entry, "vertices", id, &Value::IsArray, "array");
  if (!vertices || !HasGpu(id)) return;
  const Value* indices = JsonMember(entry, "indices");
  int32_t indexCount = 0;
  if (indices) {
    if (!indices->IsArray()) {
      // Called for its error message alone, as the member is already known not to be an array.
      ReadMember(entry, "indices", id, &Value::IsArray, "array");
      return;
    }
    if (!ReadInt(entry, "indexcount", id, &indexCount)) return;
  }
  // Must precede the casts to unsigned types below, where -1 would become a huge count.
  if (vertexCount < 0 || indexCount < 0) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::DeserializeMeshNode"),
                  "Node %d: mesh of %d vertices and %d indices refused: a count is negative.", id, vertexCount,
                  indexCount);
    return;
  }
  const VertexFormat* format = resourceManager->GetVertexFormat(static_cast<uint32_t>(mask));
  if (vertexCount == 0 || format->stride == 0) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::DeserializeMeshNode"),
                  "Node %d: mesh refused: it has no vertex data (%d vertices of format %d), so it draws nothing.", id,
                  vertexCount, mask);
    return;
  }
  // The stride is in bytes: 1000 vertices with a stride of 32 give 1000 * 8 = 8000 floats, or
  // 32000 bytes.
  int64_t floatCount = static_cast<int64_t>(vertexCount) * (format->stride / kFloatBytes);
  // A number takes at least one character of text, so a count above the text's length cannot be
  // met by the arrays. Without this, a short document could demand huge buffers.
  if (floatCount * kFloatBytes > kMaxBufferBytes || static_cast<uint64_t>(floatCount) > textLength ||
      static_cast<uint64_t>(indexCount) > textLength) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::DeserializeMeshNode"),
                  "Node %d: mesh of %d vertices and %d indices refused: more than the document can hold.", id,
                  vertexCount, indexCount);
    return;
  }
  if (currentPayload && currentPayload->outOfMemory) throw std::bad_alloc();
  NumberList<float> vertexList = TakeNumbers(currentPayload ? &currentPayload->vertices : nullptr, *vertices);
  if (!vertexList.FitTo(static_cast<size_t>(floatCount))) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::DeserializeMeshNode"),
                  "Node %d: 'vertices' holds entries that are not numbers; they are taken as 0.", id);
  }
  std::vector<float>& vertexData = vertexList.values;
  NumberList<uint32_t> indexList;
  if (indices) indexList = TakeNumbers(currentPayload ? &currentPayload->indices : nullptr, *indices);
  // Without "indices" the list is empty and the count 0; the result then goes unused, as the
  // report sits inside the test below.
  bool wellFormed = indexList.FitTo(static_cast<size_t>(indexCount));
  std::vector<uint32_t>& indexData = indexList.values;
  if (indices) {
    // With 4 vertices the valid indices are 0 to 3, so a 7 becomes 0. The flag gathers such cases
    // into one message per mesh, however many entries are wrong.
    for (uint32_t& index : indexData) {
      // An index past the vertices would make the GPU read outside the buffer.
      if (index >= static_cast<uint32_t>(vertexCount)) {
        index = 0;
        wellFormed = false;
      }
    }
    if (!wellFormed) {
      Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::DeserializeMeshNode"),
                    "Node %d: 'indices' holds entries that are not vertex numbers below %d; they are taken as 0.", id,
                    vertexCount);
    }
  }
  UploadMesh(node, static_cast<uint32_t>(mask), vertexCount, vertexData, indexCount, indexData);
}

// Checks nothing itself: callers must supply as many floats as `vertexCount` and the format call
// for. The upload calls get a bare pointer, so format and counts are set before them. The node is
// given the mesh last, once the uploads are through.
void JSONDeserializer::UploadMesh(Node* node, uint32_t mask, int32_t vertexCount, const std::vector<float>& vertices,
                                  int32_t indexCount, const std::vector<uint32_t>& indices) {
  Mesh* mesh = resourceManager->CreateMesh();
  try {
    mesh->SetVertexFormat(resourceManager->GetVertexFormat(mask), vertexCount);
    mesh->UploadVertices(vertices.data());
    mesh->SetIndexCount(indexCount);
    mesh->UploadIndices(indices.data());
  } catch (const std::bad_alloc&) {
    // No node holds the mesh yet, so it is deleted here before the exception travels on.
    resourceManager->DeleteMesh(mesh);
    throw;
  }
  static_cast<MeshNode*>(node)->SetMesh(mesh);
}

// True means that the entry names a file, not that loading worked. Failures return true as well,
// so the caller does not fall back to inline data.
bool JSONDeserializer::DeserializeTextureFile(const Value& entry, Node* node, int32_t id) {
  if (!JsonMember(entry, "file")) return false;
  if (!HasGpu(id)) return true;
  DecodedImage image;
  if (!ReadTextureFile(entry, id, openGLAPI->GetMaxTextureSize(), &namedFiles, &image)) return true;
  // The reader was given the limit for the sides; this also applies the byte limit before the
  // upload.
  if (!TextureSizeAllowed(image.width, image.height, TextureBytesPerPixel(image.format), id)) return true;
  Texture* texture =
      resourceManager->CreateTextureFromData(image.width, image.height, image.format, std::move(image.pixels));
  static_cast<TextureNode*>(node)->SetValue(texture);
  return true;
}

// The result means the same as in DeserializeTextureFile. Both counts are taken from the imported
// mesh, not from members of the entry.
bool JSONDeserializer::DeserializeMeshFile(const Value& entry, Node* node, int32_t id) {
  if (!JsonMember(entry, "file")) return false;
  if (!HasGpu(id)) return true;
  ImportedMesh mesh;
  if (!ReadMeshFile(entry, id, &namedFiles, &mesh)) return true;
  UploadMesh(node, kImportedVertexFormat, static_cast<int32_t>(mesh.VertexCount()), mesh.vertices,
             static_cast<int32_t>(mesh.indices.size()), mesh.indices);
  return true;
}

// Again true once a file is named. No HasGpu test is made here, and when reading fails the stub
// keeps its source and is not updated.
bool JSONDeserializer::DeserializeStubFile(const Value& entry, StubNode* stub, int32_t id) {
  if (!JsonMember(entry, "file")) return false;
  std::string source;
  if (!ReadStubFile(entry, id, &namedFiles, &source)) return true;
  stub->source.DefaultNode().SetValue(source);
  // Analysed now, so the second pass finds the parameter slots by name.
  stub->Update();
  return true;
}
