#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/ModelFile.h"

using namespace document;

namespace {

struct ModelCase {
  const char* name;
  const char* file;
  const char* text;
  // Empty when the model imports; else how its reason starts.
  const char* reason;
  size_t vertices;
};

std::string CaseName(const testing::TestParamInfo<ModelCase>& info) { return info.param.name; }

class ModelFiles : public testing::TestWithParam<ModelCase> {};

// Models as exporters and hostile files write them: each imports, or is
// refused with a reason, and never reads past what the file holds.
TEST_P(ModelFiles, ImportOrSayWhyNot) {
  const std::string text = GetParam().text;
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  ModelFileReader nothingElse = [](const std::string&, std::vector<uint8_t>*, std::string* reason) {
    *reason = "the file is missing";
    return false;
  };
  ImportedMesh mesh;
  std::string reason;
  const bool imported = ImportModelMesh(GetParam().file, bytes, {}, nothingElse, &mesh, &reason);
  if (*GetParam().reason == '\0') {
    ASSERT_TRUE(imported) << reason;
    EXPECT_EQ(mesh.VertexCount(), GetParam().vertices);
    for (uint32_t index : mesh.indices) EXPECT_LT(index, mesh.VertexCount());
  } else {
    EXPECT_FALSE(imported);
    EXPECT_EQ(reason.rfind(GetParam().reason, 0), 0u) << reason;
  }
}

// A glTF buffer of 12 bytes as a data URI: one vec3 (0, 0, 0).
#define ONE_POINT_BUFFER \
  R"("buffers":[{"byteLength":12,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}])"

INSTANTIATE_TEST_SUITE_P(
    Table, ModelFiles,
    testing::Values(
        ModelCase{"ObjTriangle", "m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "", 3},
        // The reader turned a joint number of 1e13 to int unchecked.
        ModelCase{"ObjSkinWeightsAreLeftOut", "m.obj", "v 0 0 0\nvw 0 1e13 0.5\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "", 3},
        // The reader ends a line at a carriage return too.
        ModelCase{"ObjSkinWeightsAfterACarriageReturnAreLeftOut", "m.obj",
                  "v 0 0 0\rvw 0 1e13 0.5\r\nv 1 0 0\rv 0 1 0\nf 1 2 3", "", 3},
        // A texture coordinate one past the last was read from beyond the list.
        ModelCase{"ObjTextureCoordinatePastTheEnd", "m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\n",
                  "a face names a vertex, texture coordinate or normal the file does not have", 0},
        ModelCase{"ObjWithoutFaces", "m.obj", "v 0 0 0\n", "it holds no triangles", 0},
        ModelCase{"GltfAccessorPastItsBuffer", "m.gltf",
                  R"({"asset":{"version":"2.0"},"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
                  R"("nodes":[{"mesh":0}],"accessors":[{"bufferView":0,"componentType":5126,"count":3,)"
                  R"("type":"VEC3"}],"bufferViews":[{"buffer":0,"byteLength":12}],)" ONE_POINT_BUFFER "}",
                  "mesh 0 primitive 0: accessor 0 holds 3 elements, more than its buffer view's 12 bytes", 0},
        ModelCase{"GltfNodesInACycle", "m.gltf",
                  R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"children":[1]},{"children":[0]}]})",
                  "node 0 is reached twice; a glTF's nodes form trees", 0},
        ModelCase{"GlbCutOff", "m.glb", "glTF\x02\0\0\0\xff\0\0\0\x10\0\0\0JSON",
                  "it is not a glTF binary file the player can read", 0}),
    CaseName);

}  // namespace
