// ImportModelMesh and ImportModelImage on any bytes, read as a glTF, a
// binary glTF or an OBJ (the first byte chooses, and whether a mesh is
// picked by name or number). Any further file the model names holds the
// same bytes. Never reads or writes outside its buffers, and every index
// it returns names one of its vertices.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/ModelFile.h"

using namespace document;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kNames[] = {"models/m.gltf", "m.glb", "models/m.obj"};
  const std::string name = kNames[data[0] % 3];
  ModelSelection selection;
  if (data[0] & 4) {
    selection.by = ModelSelection::By::kIndex;
    selection.index = (data[0] >> 3) & 3;
  } else if (data[0] & 8) {
    selection.by = ModelSelection::By::kName;
    selection.name = "card";
  }
  const std::vector<uint8_t> bytes(data + 1, data + size);
  int reads = 0;
  ModelFileReader read = [&](const std::string&, std::vector<uint8_t>* out, std::string*) {
    ++reads;
    *out = bytes;
    return true;
  };
  ImportedMesh mesh;
  std::string reason;
  if (ImportModelMesh(name, bytes, selection, read, &mesh, &reason)) {
    if (mesh.vertices.size() % kImportedVertexFloats != 0 || mesh.indices.size() % 3 != 0) __builtin_trap();
    for (uint32_t index : mesh.indices) {
      if (index >= mesh.VertexCount()) __builtin_trap();
    }
  } else if (reason.empty()) {
    __builtin_trap();
  }
  std::vector<uint8_t> image;
  ImportModelImage(name, bytes, selection, read, &image, &reason);
  return 0;
}
