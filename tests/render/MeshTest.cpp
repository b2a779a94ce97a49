/*
 * Builds, sizes and draws meshes, checking them by the white pixels they leave in a 16x16
 * off-screen target and by the OpenGL calls they cause. The drawing tests share a fixture that
 * prepares target, state and program before each test, and a quad builder whose mesh covers the
 * left half. The later tests need no target: they check buffer sizes, vertex layouts, texture
 * bookkeeping, a node's ownership of its mesh and the lookup of global uniforms. Meshes and
 * textures live in the global resourceManager, so a test that makes them also gives them back,
 * directly or through a node.
 */
#include <gtest/gtest.h>

#include "core/NodeType.h"
#include "render/GlobalUniforms.h"
#include "render/Mesh.h"
#include "render/ResourceManager.h"
#include "scene/MeshNode.h"
#include "tests/support/GLCallCounter.h"

using namespace core;
using namespace render;
using namespace scene;

namespace {

// Even, so that half the target is a whole number of columns: 8 of 16, or 128 pixels. The column
// shader below divides by 8.0 and its colours by 15, both derived from this size.
constexpr int kSize = 16;

// Draws meshes in flat white into a small target and reads the coverage.
class MeshDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    color_ = resourceManager->CreateTexture(kSize, kSize, TextureFormat::RGBA8, nullptr, false, false);
    framebuffer_ = openGLAPI->CreateFrameBuffer(0, color_->name, false);
    // The tangent is used so that the linker keeps it as an active attribute. Its 0.5 moves a
    // vertex by 0.0005, about 0.004 of a pixel, too little to change which pixel centres are
    // covered.
    program_ = openGLAPI->CreateShaderFromSource(
        "#version 430 core\nin vec3 aPosition;\nin vec3 aTangent;\n"
        "void main() { gl_Position = vec4(aPosition + aTangent * 0.001, 1.0); }\n",
        "#version 430 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n");
    ASSERT_TRUE(program_);
    openGLAPI->BindFrameBuffer(framebuffer_);
    openGLAPI->SetViewport(0, 0, kSize, kSize, 0, 1);
    // With no depth attachment and no culling or blending, coverage depends on the triangles
    // alone, whatever state an earlier test left.
    openGLAPI->SetRenderState({false, CullMode::None, BlendMode::Off});
    openGLAPI->Clear(true, false, 0x000000);
    openGLAPI->UseProgram(*program_, nullptr);
  }
  void TearDown() override {
    program_.reset();
    // The framebuffer goes before the texture attached to it.
    openGLAPI->DeleteFrameBuffer(framebuffer_);
    resourceManager->DeleteTexture(color_);
  }

  int CoveredPixels() {
    openGLAPI->BindFrameBuffer(framebuffer_);
    std::vector<uint8_t> pixels = openGLAPI->ReadPixels(0, 0, kSize, kSize);
    int covered = 0;
    // The target holds only black and white, so the first of a pixel's four bytes is enough to
    // tell whether it was drawn.
    for (size_t i = 0; i < pixels.size(); i += 4) covered += pixels[i] == 255;
    return covered;
  }

  // The mask must include bit 0, the position, because three floats of every vertex are written as
  // one. The caller deletes the returned mesh.
  Mesh* MakeQuad(uint32_t mask, bool indexed) {
    const VertexFormat* format = resourceManager->GetVertexFormat(mask);
    const int floats = format->stride / 4;
    const float corners[4][2] = {{-1, -1}, {0, -1}, {-1, 1}, {0, 1}};  // the left half
    std::vector<float> vertices;
    auto add = [&](int c) {
      vertices.insert(vertices.end(), {corners[c][0], corners[c][1], 0});
      // Fills the elements after the position with 0.5. Mask 15 has a stride of 44 bytes, or 11
      // floats, so 8 are added; mask 1 has 3 floats and adds none.
      vertices.resize(vertices.size() + floats - 3, 0.5f);
    };
    Mesh* mesh = resourceManager->CreateMesh();
    if (indexed) {
      for (int c = 0; c < 4; ++c) add(c);
      mesh->SetVertexFormat(format, 4);
      // The upload takes no size: format and count must be set first, as they size the buffer. The
      // same goes for the indices.
      mesh->UploadVertices(vertices.data());
      const uint32_t indices[] = {0, 1, 2, 2, 1, 3};
      mesh->SetIndexCount(6);
      mesh->UploadIndices(indices);
    } else {
      // The corners in the order of the index list above, so both kinds of mesh draw the same two
      // triangles.
      for (int c : {0, 1, 2, 2, 1, 3}) add(c);
      mesh->SetVertexFormat(format, 6);
      mesh->UploadVertices(vertices.data());
    }
    return mesh;
  }

  Texture* color_ = nullptr;
  uint32_t framebuffer_ = 0;
  std::shared_ptr<ShaderProgram> program_;
};

TEST_F(MeshDrawing, IndexedAndPlainQuadsCoverTheLeftHalf) {
  for (bool indexed : {true, false}) {
    openGLAPI->BindFrameBuffer(framebuffer_);
    // Cleared on each turn, or the second quad could pass on the pixels of the first.
    openGLAPI->Clear(true, false, 0x000000);
    Mesh* mesh = MakeQuad(1, indexed);
    openGLAPI->UseProgram(*program_, nullptr);
    mesh->Draw(program_->attributes, 1, PrimitiveType::Triangles);
    EXPECT_EQ(CoveredPixels(), kSize * kSize / 2) << (indexed ? "indexed" : "plain");
    resourceManager->DeleteMesh(mesh);
  }
}

TEST_F(MeshDrawing, EnablesTheAttributesTheMeshCarriesAndDisablesTheRestThroughTheCache) {
  GLCallCounter::Start();
  Mesh* full = MakeQuad(15, true);
  Mesh* partial = MakeQuad(7, true);  // position, texture coordinate, normal: no tangent
  openGLAPI->ResetState();
  openGLAPI->UseProgram(*program_, nullptr);
  GLCallCounter::Reset();
  full->Draw(program_->attributes, 1, PrimitiveType::Triangles);
  // Two, though the mesh carries four elements: only the attributes the program uses, position and
  // tangent, are enabled.
  EXPECT_EQ(GLCallCounter::Count("glEnableVertexAttribArray"), 2);
  // The tangent array must not go on reading the previous mesh's buffer.
  partial->Draw(program_->attributes, 1, PrimitiveType::Triangles);
  partial->Draw(program_->attributes, 1, PrimitiveType::Triangles);
  // The position stays enabled from the first draw, and the repeated draw finds the tangent
  // already off, so three draws cost two enables and one disable.
  EXPECT_EQ(GLCallCounter::Count("glEnableVertexAttribArray"), 2);
  EXPECT_EQ(GLCallCounter::Count("glDisableVertexAttribArray"), 1);
  EXPECT_EQ(CoveredPixels(), kSize * kSize / 2);
  resourceManager->DeleteMesh(full);
  resourceManager->DeleteMesh(partial);
}

// Indices of a mesh without vertices once made the driver read client
// memory near null.
TEST_F(MeshDrawing, MeshWithIndicesButNoVerticesDrawsNothing) {
  Mesh* mesh = MakeQuad(1, true);
  // Dropping the vertex count to zero leaves the six indices in place with nothing to point at.
  mesh->SetVertexFormat(resourceManager->GetVertexFormat(1), 0);
  mesh->Draw(program_->attributes, 1, PrimitiveType::Triangles);
  EXPECT_EQ(CoveredPixels(), 0);
  resourceManager->DeleteMesh(mesh);
}

TEST_F(MeshDrawing, ZeroInstancesDrawNothing) {
  Mesh* mesh = MakeQuad(1, false);
  mesh->Draw(program_->attributes, 0, PrimitiveType::Triangles);
  EXPECT_EQ(CoveredPixels(), 0);
  resourceManager->DeleteMesh(mesh);
}

TEST_F(MeshDrawing, EachDrawSeesItsOwnUniformBlockAcrossManyDraws) {
  // One column per draw, coloured by its block, with thousands of draws
  // queued: a block written for one draw must never reach another.
  auto columns = openGLAPI->CreateShaderFromSource(
      "#version 430 core\nin vec3 aPosition;\n"
      "layout(std140) uniform Uniforms { vec4 tint; float column; };\n"
      "void main() { gl_Position = vec4((column + aPosition.x + 1.0) / 8.0 - 1.0, aPosition.y, 0.0, 1.0); }\n",
      "#version 430 core\nlayout(std140) uniform Uniforms { vec4 tint; float column; };\n"
      "out vec4 color;\nvoid main() { color = tint; }\n");
  ASSERT_TRUE(columns);
  // A vec4 and a float take 16 + 4 bytes. The driver may report a larger, padded size, so the
  // block is sized from the program, and block[4] needs at least these 20.
  ASSERT_GE(columns->uniformBlockSize, 20);
  Mesh* mesh = MakeQuad(1, true);
  constexpr int kRounds = 200;
  std::vector<float> block(static_cast<size_t>(columns->uniformBlockSize) / sizeof(float));
  openGLAPI->BindFrameBuffer(framebuffer_);
  for (int round = 0; round < kRounds; ++round) {
    for (int column = 0; column < kSize; ++column) {
      // Rounds before the last draw in blue, so a stale block shows up as blue where the final
      // colours have none. In all 200 * 16 = 3200 draws are made.
      const bool last = round == kRounds - 1;
      block[0] = last ? column / 15.0f : 0.0f;
      block[1] = last ? 1.0f - column / 15.0f : 0.0f;
      block[2] = last ? 0.0f : 1.0f;
      block[3] = 1.0f;
      block[4] = static_cast<float>(column);
      // The same vector is rewritten for the next column, so each draw has to keep the values it
      // was given here.
      openGLAPI->UseProgram(*columns, block.data());
      mesh->Draw(columns->attributes, 1, PrimitiveType::Triangles);
    }
  }
  std::vector<uint8_t> row = openGLAPI->ReadPixels(0, kSize / 2, kSize, 1);
  for (int column = 0; column < kSize; ++column) {
    // A step of 1/15 is 17 of 255: column 5 has red 85 and green 170. The tolerance of one allows
    // for rounding.
    EXPECT_NEAR(row[column * 4], column * 17, 1) << column;
    EXPECT_NEAR(row[column * 4 + 1], 255 - column * 17, 1) << column;
    EXPECT_EQ(row[column * 4 + 2], 0) << column;
  }
  resourceManager->DeleteMesh(mesh);
}

TEST(Mesh, SizesItsBuffersAndKeepsThemWhenUnchanged) {
  Mesh* mesh = resourceManager->CreateMesh();
  const VertexFormat* format = resourceManager->GetVertexFormat(3);
  mesh->SetVertexFormat(format, 4);
  // Position and texture coordinate take 12 + 8 = 20 bytes, times 4 vertices.
  EXPECT_EQ(mesh->vertexBytes, 80);
  uint32_t buffer = mesh->vertexBuffer;
  EXPECT_NE(buffer, 0u);
  mesh->SetVertexFormat(format, 4);
  EXPECT_EQ(mesh->vertexBuffer, buffer);
  mesh->SetIndexCount(0);
  EXPECT_EQ(mesh->indexBuffer, 0u);
  // 44 bytes times this count does not fit in 32 bits. The request is refused and the recorded
  // size drops to zero instead of keeping the old 80.
  EXPECT_FALSE(mesh->SetVertexFormat(resourceManager->GetVertexFormat(15), 0x7FFFFFFF));
  EXPECT_EQ(mesh->vertexBytes, 0);
  EXPECT_FALSE(mesh->SetIndexCount(-1));
  EXPECT_EQ(mesh->indexCount, 0);
  resourceManager->DeleteMesh(mesh);
}

TEST(ResourceManager, VertexFormatsAreSharedAndLaidOutInBitOrder) {
  const VertexFormat* format = resourceManager->GetVertexFormat(7);
  // The same mask gives the same pointer. Formats belong to the manager, and callers do not delete
  // them.
  EXPECT_EQ(format, resourceManager->GetVertexFormat(7));
  EXPECT_EQ(format->stride, 32);
  ASSERT_EQ(format->elements.size(), 3u);
  EXPECT_EQ(format->byAttribute[VertexAttribute::Position]->offset, 0);
  EXPECT_EQ(format->byAttribute[VertexAttribute::TexCoord]->offset, 12);
  EXPECT_EQ(format->byAttribute[VertexAttribute::Normal]->offset, 20);
  EXPECT_EQ(format->byAttribute[VertexAttribute::Tangent], nullptr);
  const VertexFormat* empty = resourceManager->GetVertexFormat(0);
  EXPECT_EQ(empty->stride, 0);
  EXPECT_TRUE(empty->elements.empty());
  EXPECT_EQ(resourceManager->GetVertexFormat(15)->stride, 44);
  // 0x13 sets bits 0, 1 and 4; the first two give 12 + 8 bytes.
  EXPECT_EQ(resourceManager->GetVertexFormat(0x13)->stride, 20) << "bits above 3 name nothing";
}

TEST(ResourceManager, TexturesRecordOnlyTheDataTheyKeep) {
  std::unique_ptr<uint8_t[]> pixels(new uint8_t[128]());
  Texture* document = resourceManager->CreateTextureFromData(4, 2, TextureFormat::RGBA32F, std::move(pixels));
  // 4 * 2 texels of 16 bytes each. The texture below is given no pixels and so records none.
  EXPECT_EQ(document->pixelBytes, 128);
  Texture* target = resourceManager->CreateTexture(4, 2, TextureFormat::RGBA32F, nullptr, false, false);
  EXPECT_EQ(target->pixelBytes, 0);
  EXPECT_EQ(resourceManager->CreateTextureFromData(4, 2, -1, nullptr), nullptr);
  resourceManager->DeleteTexture(document);
  resourceManager->DeleteTexture(target);
  resourceManager->DeleteTexture(nullptr);
  resourceManager->DeleteMesh(nullptr);
}

TEST(MeshNode, ReplacingTheMeshReleasesThePreviousOnce) {
  size_t before = resourceManager->MeshCount();
  {
    // The inner scope destroys the node before the last count, which shows that it releases the
    // mesh it still holds.
    StaticMeshNode node;
    node.SetMesh(resourceManager->CreateMesh());
    node.SetMesh(resourceManager->CreateMesh());
    EXPECT_EQ(resourceManager->MeshCount(), before + 1);
  }
  EXPECT_EQ(resourceManager->MeshCount(), before);
}

TEST(GlobalUniformTable, FindsExactNamesOnly) {
  const GlobalUniformEntry* time = GlobalUniformTable::Find("gTime");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->id, 0);
  EXPECT_EQ(time->type, NodeType::Float);
  // Wrong case, a longer name and a mere prefix must all miss.
  for (const char* name : {"gtime", "gTimeX", "", "gTim"}) EXPECT_EQ(GlobalUniformTable::Find(name), nullptr) << name;
  const GlobalUniformEntry* direct = GlobalUniformTable::Find("gDirectToScreen");
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(direct->id, 33);
  EXPECT_EQ(direct->offset, static_cast<int32_t>(offsetof(GlobalUniforms, gDirectToScreen)));
  // An id one past the end gives an entry marked -1. The loop below checks that entries sit at the
  // index equal to their id.
  EXPECT_EQ(GlobalUniformTable::Get(kGlobalUniformCount).id, -1);
  for (int32_t id = 0; id < kGlobalUniformCount; ++id) EXPECT_EQ(GlobalUniformTable::Get(id).id, id);
}

TEST(GlobalUniforms, NewRecordIsZero) {
  GlobalUniforms globals{};
  EXPECT_EQ(globals.gSkylightTexture, nullptr);
  EXPECT_EQ(globals.gCamera[0], 0.0f);
}

}  // namespace
