/*
 * Loads small documents whose Texture, Static Mesh or Stub entries name a file, then checks the
 * texture, mesh or text that results, or the one error given when the file cannot be used. Each
 * suite works on a scratch copy of an example production with broken files added, and each test
 * points ProductionFile at that copy before loading. Load wraps an entry in a document with one
 * graph and returns that graph's first node. Image checks read texels back through openGLAPI, so
 * they need a working graphics context.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Graph.h"
#include "core/ProductionFile.h"
#include "core/ValueNode.h"
#include "render/Mesh.h"
#include "render/OpenGLAPI.h"
#include "render/Texture.h"
#include "scene/MeshNode.h"
#include "shaders/StubNode.h"
#include "tests/support/KeptDocuments.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

using namespace core;
using namespace render;
using namespace document;
using namespace shaders;
using namespace scene;

namespace {

namespace fs = std::filesystem;

// Payloads named by file, read from a copy of the example production that
// shows each kind, with broken files beside its good ones.
class FilePayloadTest : public testing::Test {
 protected:
  // Runs once for each suite built on this fixture, so the image and broken-file suites get a
  // fresh copy of their own. They share the static folder_, which works because suites run one
  // after another.
  static void SetUpTestSuite() {
    folder_ = new fs::path(MakeScratchFolder("file_payloads"));
    fs::copy(EXAMPLE_FROM_FILES_DIR, *folder_, fs::copy_options::recursive);
    // The eight signature bytes are genuine, so the file is taken for a PNG and fails only when it
    // is decoded.
    Write("broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not the rest of a PNG");
    Write("liar.png", PngClaiming(16000, 16000));
    // Names a buffer that does exist but claims 4000 bytes for it, more than the file holds.
    Write("models/short.gltf", R"({"asset":{"version":"2.0"},"buffers":[{"uri":"card.bin","byteLength":4000}]})");
    Write("models/lost.gltf", R"({"asset":{"version":"2.0"},"buffers":[{"uri":"nowhere.bin","byteLength":4}]})");
    // A thousand nested arrays, far beyond the 128 levels that the expected error names.
    Write("models/deep.gltf", std::string(1000, '[') + std::string(1000, ']'));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*folder_);
    delete folder_;
  }
  void SetUp() override { ProductionFile::SetFolder(*folder_); }
  // The folder is set through a static call and outlives the test, so it is reset for whatever
  // runs next in this program.
  void TearDown() override { ProductionFile::SetFolder({}); }

  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(*folder_ / name, std::ios::binary) << bytes;
  }

  // A PNG whose header claims the size and whose data is a few bytes.
  static std::string PngClaiming(uint32_t width, uint32_t height) {
    // PNG stores integers with the highest byte first: 16000 is 0x3E80 and becomes 00 00 3E 80.
    auto big = [](uint32_t v) {
      return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
    };
    // CRC-32 computed bit by bit, as PNG chunks need it. The mask 0u - (c & 1u) is all ones when
    // the low bit is set and zero otherwise, so the polynomial is applied without a branch. A
    // correct sum keeps the header from being refused as damaged, which would hide the size check.
    auto crc = [](const std::string& bytes) {
      uint32_t c = 0xFFFFFFFFu;
      for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
      }
      return c ^ 0xFFFFFFFFu;
    };
    // The chunk length of 13 counts the two sizes and the five bytes after them but not the type,
    // while the checksum covers the type as well.
    const std::string header = "IHDR" + big(width) + big(height) + std::string("\x08\x06\x00\x00\x00", 5);
    // The file comes to 8 + 4 + 17 + 4 + 4 + 6 = 43 bytes, the number quoted in the expected error
    // for "liar.png".
    return std::string("\x89PNG\r\n\x1a\n", 8) + big(13) + header + big(crc(header)) + big(2) + "IDATxx";
  }

  // The entry must have id 3, as that is the only node the graph lists. Null means that no
  // document was made or that the graph ended up without nodes.
  static Node* Load(const std::string& entry) {
    Document* document = LoadKept(R"({"nodes":[{"node":"Document","id":1,"slots":{"graphs":[2]}},)"
                                  R"({"node":"Graph","id":2,"slots":{"nodes":[3]}},)" +
                                  entry + "]}");
    if (!document) return nullptr;
    Graph* graph = document->graphs.Get(0);
    return graph->nodes.GetNodeCount() ? graph->nodes.GetNode(0) : nullptr;
  }
  // GetValue returns a pointer to the node's texture pointer, hence the extra dereference. Null
  // can mean a missing node or a node without a texture. The cast is unchecked and relies on the
  // "Texture" written into the entry here.
  static Texture* LoadTexture(const std::string& fields) {
    Node* node = Load(R"({"node":"Texture","id":3,)" + fields + "}");
    return node ? *static_cast<TextureNode*>(node)->GetValue() : nullptr;
  }
  static Mesh* LoadMesh(const std::string& fields) {
    Node* node = Load(R"({"node":"Static Mesh","id":3,)" + fields + "}");
    return node ? static_cast<MeshNode*>(node)->GetMesh() : nullptr;
  }

  static fs::path* folder_;
};

fs::path* FilePayloadTest::folder_ = nullptr;

// The texel at (x, y) counted from the bottom left, as RGBA bytes.
std::vector<int> Texel(Texture* texture, int32_t x, int32_t y) {
  // A framebuffer around the texture lets ReadPixels fetch a texel. The result is bytes whatever
  // the texture's format, so one set of expected colours serves the 8-bit, 16-bit and float cases.
  uint32_t framebuffer = openGLAPI->CreateFrameBuffer(0, texture->name, false);
  openGLAPI->BindFrameBuffer(framebuffer);
  std::vector<uint8_t> pixels = openGLAPI->ReadPixels(x, y, 1, 1);
  openGLAPI->DeleteFrameBuffer(framebuffer);
  return {pixels[0], pixels[1], pixels[2], pixels[3]};
}

// The example's images are red at the top left, green at the top right,
// blue at the bottom left and near white at the bottom right.
void ExpectCorners(Texture* texture, int tolerance) {
  // Samples lie 8 texels in from the edges, at 8 and 56 for the 64 x 64 images, clear of blending
  // at the borders between colours. The width serves for y too, so the image must be square. As y
  // counts upward, far is near the top.
  const int32_t far = texture->width - 8;
  const struct {
    int32_t x, y;
    std::vector<int> rgba;
  } corners[] = {{8, far, {230, 30, 30, 255}},
                 {far, far, {30, 200, 30, 255}},
                 {8, 8, {30, 30, 230, 255}},
                 {far, 8, {240, 240, 240, 255}}};
  for (const auto& corner : corners) {
    std::vector<int> texel = Texel(texture, corner.x, corner.y);
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(texel[c], corner.rgba[c], tolerance) << "channel " << c << " at " << corner.x << ", " << corner.y;
    }
  }
}

struct ImageCase {
  const char* name;
  // JSON fields placed after the id in a Texture entry, without the outer braces.
  const char* fields;
  int32_t format;
  // Largest difference allowed in a channel's byte: 0 demands exact values, 1 leaves room for
  // rounding through wider formats, and 6 covers JPEG's lossy coding.
  int tolerance;
};

class ImageFiles : public FilePayloadTest, public testing::WithParamInterface<ImageCase> {};

std::string ImageCaseName(const testing::TestParamInfo<ImageCase>& info) { return info.param.name; }

TEST_P(ImageFiles, ShowTheirCornersWhereTheImageHasThem) {
  LogCapture log;
  Texture* texture = LoadTexture(GetParam().fields);
  // The checks below dereference the texture, so a null one has to end the test here.
  ASSERT_NE(texture, nullptr) << log.All();
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  EXPECT_EQ(texture->width, 64);
  EXPECT_EQ(texture->height, 64);
  EXPECT_EQ(texture->format, GetParam().format);
  ExpectCorners(texture, GetParam().tolerance);
}

// Without "type" the file decides the format: corners.png gives RGBA8 and corners16.png gives
// RGBA16. With it, the same images arrive as floats or halves. A model named by a Texture entry
// supplies its base colour image instead of its geometry.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ImageFiles,
    testing::Values(ImageCase{"Png", R"("file":"textures/corners.png")", TextureFormat::RGBA8, 0},
                    ImageCase{"PngAsFloats", R"("file":"textures/corners.png","type":"RGBA32F")",
                              TextureFormat::RGBA32F, 1},
                    ImageCase{"SixteenBitPngIsRgba16", R"("file":"textures/corners16.png")", TextureFormat::RGBA16, 1},
                    ImageCase{"SixteenBitPngAsHalves", R"("file":"textures/corners16.png","type":"RGBA16F")",
                              TextureFormat::RGBA16F, 1},
                    ImageCase{"Jpeg", R"("file":"textures/corners.jpg")", TextureFormat::RGBA8, 6},
                    ImageCase{"GltfBaseColourBesideIt", R"("file":"models/card.gltf")", TextureFormat::RGBA8, 6},
                    ImageCase{"GlbBaseColourInItsBuffer", R"("file":"models/card.glb")", TextureFormat::RGBA8, 0},
                    ImageCase{"ObjMapKd", R"("file":"models/card.obj")", TextureFormat::RGBA16, 1}),
    ImageCaseName);

// Copies the vertex bytes out as floats: four vertices of 11 floats are 176 bytes, so 44 values.
// The copy lets the test shift positions without touching the mesh.
std::vector<float> Vertices(const Mesh* mesh) {
  const auto* floats = reinterpret_cast<const float*>(mesh->vertexData.get());
  return {floats, floats + mesh->vertexBytes / sizeof(float)};
}

// The same card, exported as glTF and as OBJ (each with its own offset
// along x and its own way of counting v), comes in as the same mesh.
TEST_F(FilePayloadTest, TheSameCardFromGltfGlbAndObjIsTheSameMesh) {
  LogCapture log;
  Mesh* gltf = LoadMesh(R"("file":"models/card.gltf")");
  // A number under "mesh" selects by index and a string by name; the glTF entry above gives
  // neither.
  Mesh* glb = LoadMesh(R"("file":"models/card.glb","mesh":0)");
  Mesh* obj = LoadMesh(R"("file":"models/card.obj","mesh":"card")");
  ASSERT_TRUE(gltf && glb && obj) << log.All();
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  for (Mesh* mesh : {gltf, glb, obj}) {
    EXPECT_EQ(mesh->format->mask, 15u);
    EXPECT_EQ(mesh->vertexCount, 4);
    // These are the triangles 0, 1, 2 and 0, 2, 3 with the last two corners of each swapped.
    EXPECT_EQ(mesh->indexData, (std::vector<uint32_t>{0, 2, 1, 0, 3, 2})) << "turned clockwise";
  }
  std::vector<float> fromGltf = Vertices(gltf), fromGlb = Vertices(glb), fromObj = Vertices(obj);
  // A vertex takes 11 floats and starts with x, so v * 11 is the x of vertex v. Only x is shifted,
  // to bring all three cards to the place of the GLB one.
  for (size_t v = 0; v < 4; ++v) {
    fromGltf[v * 11] += 1.9f;  // the glTF card's node moves it left
    fromObj[v * 11] -= 1.9f;   // the OBJ's vertices are to the right
  }
  for (size_t i = 0; i < fromGlb.size(); ++i) {
    // Adding or subtracting 1.9 rounds in float, so the shifted cards are compared with a small
    // tolerance.
    EXPECT_NEAR(fromGltf[i], fromGlb[i], 1e-6) << "float " << i;
    EXPECT_NEAR(fromObj[i], fromGlb[i], 1e-6) << "float " << i;
  }
  // Made where the files have none: a normal toward the viewer, a tangent
  // along u.
  const std::vector<float> firstVertex(fromGlb.begin(), fromGlb.begin() + 11);
  // Three floats of position, two of texture coordinate, three of normal and three of tangent. The
  // GLB card was not shifted, so exact equality holds.
  EXPECT_EQ(firstVertex, (std::vector<float>{-0.8f, -0.8f, 0, 0, 0, 0, 0, 1, 1, 0, 0}));
}

struct Broken {
  const char* name;
  const char* entry;
  // How the message must begin once its "[ReportFile():...]: " prefix is cut off.
  const char* error;
};

class BrokenFiles : public FilePayloadTest, public testing::WithParamInterface<Broken> {};

std::string BrokenName(const testing::TestParamInfo<Broken>& info) { return info.param.name; }

// One error, naming the node and the file and saying what is wrong; the
// node keeps its neutral result.
TEST_P(BrokenFiles, GiveOneErrorNamingTheNodeAndTheFile) {
  LogCapture log;
  Node* node = Load(GetParam().entry);
  // A refused payload must not cost the node itself: it is still created and listed in the graph.
  ASSERT_NE(node, nullptr);
  const std::vector<std::string> errors = log.Errors();
  ASSERT_EQ(errors.size(), 1u) << log.All();
  const std::string& error = errors[0];
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // test.
  EXPECT_EQ(error.rfind("[ReportFile():", 0), 0u) << error;
  // Skips past "]: " so that the source line number in the message does not matter. Only the
  // beginning is compared, which lets a case stop where a decoder's own wording would follow, as
  // "BrokenPng" does at its open bracket.
  EXPECT_EQ(error.substr(error.find("]: ") + 3).rfind(GetParam().error, 0), 0u) << error;
  // The entry decides which check applies. For a Stub neither cast succeeds, and the error alone
  // is checked.
  if (auto* texture = dynamic_cast<TextureNode*>(node)) {
    EXPECT_EQ(*texture->GetValue(), nullptr);
  }
  if (auto* mesh = dynamic_cast<MeshNode*>(node)) {
    EXPECT_EQ(mesh->GetMesh(), nullptr);
  }
}

// Names that are absolute or contain a ".." step are refused for the name itself. A glTF's buffer
// is looked up beside the model, so "nowhere.bin" is reported as 'models/nowhere.bin'. An unknown
// mesh name draws a suggestion, "crad" giving 'card', while an unknown number is answered with how
// many meshes there are.
INSTANTIATE_TEST_SUITE_P(
    EveryWay, BrokenFiles,
    testing::Values(Broken{"MissingImage", R"({"node":"Texture","id":3,"file":"textures/oak.png"})",
                           "Node 3: payload skipped, file 'textures/oak.png': the file "
                           "is missing."},
                    Broken{"PathLeavingTheFolder", R"({"node":"Texture","id":3,"file":"../corners.png"})",
                           "Node 3: payload skipped, file '../corners.png': the file "
                           "name has a '..' step"},
                    Broken{"AbsolutePath", R"({"node":"Static Mesh","id":3,"file":"/etc/passwd.obj"})",
                           "Node 3: payload skipped, file '/etc/passwd.obj': the file "
                           "name is absolute"},
                    Broken{"BrokenPng", R"({"node":"Texture","id":3,"file":"broken.png"})",
                           "Node 3: payload skipped, file 'broken.png': it is not a "
                           "PNG the player can read ("},
                    Broken{"PngClaimingMoreThanItHolds", R"({"node":"Texture","id":3,"file":"liar.png"})",
                           "Node 3: payload skipped, file 'liar.png': its size of "
                           "16000 x 16000 pixels is refused (more than 43 bytes can hold)."},
                    Broken{"TextIsNoImage", R"({"node":"Texture","id":3,"file":"stubs/sky.shader"})",
                           "Node 3: payload skipped, file 'stubs/sky.shader': it is "
                           "not a PNG or JPEG file."},
                    Broken{"ImageIsNoModel", R"({"node":"Static Mesh","id":3,"file":"textures/corners.png"})",
                           "Node 3: payload skipped, file 'textures/corners.png': a "
                           "mesh is read from a \".gltf\", \".glb\" or \".obj\" file."},
                    Broken{"GltfBufferMissing", R"({"node":"Static Mesh","id":3,"file":"models/lost.gltf"})",
                           "Node 3: payload skipped, file 'models/lost.gltf': it is "
                           "not a glTF file the player can read: 'models/nowhere.bin': the file is missing."},
                    Broken{"GltfBufferShorterThanItSays", R"({"node":"Static Mesh","id":3,"file":"models/short.gltf"})",
                           "Node 3: payload skipped, file 'models/short.gltf': it is "
                           "not a glTF file the player can read: "},
                    Broken{"GltfNestedTooDeeply", R"({"node":"Static Mesh","id":3,"file":"models/deep.gltf"})",
                           "Node 3: payload skipped, file 'models/deep.gltf': its "
                           "JSON is nested more than 128 levels deep."},
                    Broken{"MeshNameNotInTheFile",
                           R"({"node":"Static Mesh","id":3,"file":"models/card.obj","mesh":"crad"})",
                           "Node 3: payload skipped, file 'models/card.obj': it has "
                           "no object or group named 'crad' (did you mean 'card'?)."},
                    Broken{"MeshNumberNotInTheFile",
                           R"({"node":"Static Mesh","id":3,"file":"models/card.glb","mesh":4})",
                           "Node 3: payload skipped, file 'models/card.glb': it has "
                           "no mesh 4 (it has 1)."},
                    Broken{"MissingStubFile", R"({"node":"Stub","id":3,"file":"stubs/none.shader"})",
                           "Node 3: payload skipped, file 'stubs/none.shader': the "
                           "file is missing."}),
    BrokenName);

TEST_F(FilePayloadTest, AStubReadsItsTextFromItsFile) {
  LogCapture log;
  auto* stub = dynamic_cast<StubNode*>(Load(R"({"node":"Stub","id":3,"file":"stubs/sky.shader"})"));
  ASSERT_NE(stub, nullptr);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  // The file's text ends up in the default node of the source slot, just as if it had been set
  // there. Only its first line is compared.
  EXPECT_EQ(stub->source.DefaultNode().GetValue()->rfind(":name \"sky\"\n", 0), 0u);
}

TEST_F(FilePayloadTest, TheDocumentKnowsEveryFileItsEntriesRead) {
  // No graph lists these entries, so their files must be recorded even though nothing in the
  // document refers to the nodes.
  Document* document = LoadKept(
      R"({"nodes":[{"node":"Document","id":1},{"node":"Static Mesh","id":3,"file":"models/card.gltf"},)"
      R"({"node":"Texture","id":4,"file":"models/card.obj"},{"node":"Texture","id":5,"file":"textures/oak.png"}]})");
  ASSERT_NE(document, nullptr);
  // Files follow the order of the entries, each model directly followed by what it pulls in:
  // card.obj leads to card.mtl, and that to corners16.png. Read as a mesh, card.gltf adds its
  // buffer but no image. The missing oak.png is listed as well.
  EXPECT_EQ(document->GetNamedFiles(),
            (std::vector<std::string>{"models/card.gltf", "models/card.bin", "models/card.obj", "models/card.mtl",
                                      "models/corners16.png", "textures/oak.png"}));
}

}  // namespace
