#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace document {

// Models from glTF 2.0 (".gltf" with its buffers, ".glb") and OBJ files, as
// a Static Mesh's payload: every vertex holds a position, a texture
// coordinate, a normal and a tangent (made where the file has none), and
// triangles turn as the engine's do. Node transforms are applied.

constexpr uint32_t kImportedVertexFormat = 15;
constexpr size_t kImportedVertexFloats = 11;

struct ImportedMesh {
  std::vector<float> vertices;  // kImportedVertexFloats a vertex
  std::vector<uint32_t> indices;
  size_t VertexCount() const { return vertices.size() / kImportedVertexFloats; }
};

// Which part of the file: all of it (its default scene merged), or a mesh
// or node chosen by name, or a mesh by its index.
struct ModelSelection {
  enum class By { kEverything, kName, kIndex } by = By::kEverything;
  std::string name;
  int64_t index = 0;
  std::string Describe() const;
};

// Reads a further file the model names, by its name relative to the
// production's folder; false with the reason.
using ModelFileReader = std::function<bool(const std::string& name, std::vector<uint8_t>* bytes, std::string* reason)>;

// Whether the name ends in ".gltf", ".glb" or ".obj" (in any case).
bool IsModelFileName(const std::string& name);

// The mesh of `selection` in the model file `name`, whose bytes are
// `bytes`. False with the reason.
bool ImportModelMesh(const std::string& name, const std::vector<uint8_t>& bytes, const ModelSelection& selection,
                     const ModelFileReader& read, ImportedMesh* mesh, std::string* reason);

// The encoded image (PNG or JPEG bytes) a model shows as the base colour of
// the first material of `selection`: a glTF's baseColorTexture, an OBJ's
// map_Kd. False with the reason.
bool ImportModelImage(const std::string& name, const std::vector<uint8_t>& bytes, const ModelSelection& selection,
                      const ModelFileReader& read, std::vector<uint8_t>* image, std::string* reason);

}  // namespace document
