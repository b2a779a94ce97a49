/*
 * Gives a render test a complete small scene setup: stub library, pipeline, render target and an
 * output framebuffer whose pixels can be read back. Tests build nodes with the factory methods,
 * which go through Make(), then read the result with ReadOutput() or Pixel(), or save it as a
 * picture. The OpenGL API and resource manager must exist before the constructor runs. The
 * constructor sets the global stubLibrary and renderPipeline and the destructor clears them, so
 * two kits must not be alive together.
 */
#include "tests/support/SceneKit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "pipeline/RenderPipeline.h"
#include "platform/Text.h"
#include "render/GlobalUniforms.h"
#include "render/Mesh.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"
#include "render/ResourceManager.h"
#include "scene/CameraNode.h"
#include "scene/Drawable.h"
#include "scene/MeshNode.h"
#include "scene/SolidMaterial.h"
#include "shaders/ShaderFolder.h"
#include "shaders/StubLibrary.h"

using namespace core;
using namespace render;
using namespace shaders;
using namespace pipeline;
using namespace scene;

namespace {

constexpr uint32_t kFullVertex = 15;  // position, texture coordinate, normal, tangent
// Position 3, texture coordinate 2, normal 3 and tangent 3 make 11. AddVertex() must write exactly
// this many, as Box() divides by it to number its vertices.
constexpr int kFloatsPerVertex = 11;

// CRC-32 worked out bit by bit, without a table. The result is not yet inverted; Chunk() does
// that.
uint32_t Crc(const uint8_t* data, size_t length, uint32_t crc = 0xFFFFFFFFu) {
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is applied only when the bit shifted out is 1.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

// Adler-32, the checksum that ends a zlib stream. The single byte 5 gives a = 6 and b = 6, so
// 0x00060006.
uint32_t Adler(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// Writes length, type, data and checksum, numbers with the high byte first. The length counts the
// data alone, while the checksum covers the type as well. type must have four characters.
void Chunk(std::ofstream& out, const char* type, const std::vector<uint8_t>& data) {
  uint8_t length[4] = {uint8_t(data.size() >> 24), uint8_t(data.size() >> 16), uint8_t(data.size() >> 8),
                       uint8_t(data.size())};
  out.write(reinterpret_cast<const char*>(length), 4);
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.write(reinterpret_cast<const char*>(body.data()), body.size());
  uint32_t crc = ~Crc(body.data(), body.size());
  uint8_t crcBytes[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
  out.write(reinterpret_cast<const char*>(crcBytes), 4);
}

// An uncompressed PNG: enough to look at a test picture.
void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> raw;
  // OpenGL delivers the bottom row first and PNG stores the top row first, so the rows are taken
  // from the end.
  for (int y = height - 1; y >= 0; --y) {
    // Each PNG row starts with a filter byte; zero means the pixels follow unfiltered.
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + y * width * 4, rgba.begin() + (y + 1) * width * 4);
  }
  std::vector<uint8_t> zlib = {0x78, 0x01};
  // A stored block holds at most 65535 bytes. A 200 by 200 picture has 200 * 801 = 160200 bytes
  // and gives blocks of 65535, 65535 and 29130. The test for offset 0 lets empty data still write
  // its one final block.
  for (size_t offset = 0; offset < raw.size() || offset == 0;) {
    size_t block = std::min<size_t>(65535, raw.size() - offset);
    bool last = offset + block >= raw.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(uint8_t(block));
    zlib.push_back(uint8_t(block >> 8));
    // The block length is followed by its complement, both low byte first, unlike the numbers in
    // the PNG chunks.
    zlib.push_back(uint8_t(~block));
    zlib.push_back(uint8_t(~block >> 8));
    zlib.insert(zlib.end(), raw.begin() + offset, raw.begin() + offset + block);
    offset += block;
    if (last) break;
  }
  uint32_t adler = Adler(raw);
  for (int s = 24; s >= 0; s -= 8) zlib.push_back(uint8_t(adler >> s));
  std::ofstream out(path, std::ios::binary);
  out.write("\x89PNG\r\n\x1a\n", 8);
  std::vector<uint8_t> header = {uint8_t(width >> 24),
                                 uint8_t(width >> 16),
                                 uint8_t(width >> 8),
                                 uint8_t(width),
                                 uint8_t(height >> 24),
                                 uint8_t(height >> 16),
                                 uint8_t(height >> 8),
                                 uint8_t(height),
                                 8,
                                 6,
                                 0,
                                 0,
                                 0};
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", zlib);
  Chunk(out, "IEND", {});
}

void AddVertex(std::vector<float>& v, Vec3 p, Vec2 uv, Vec3 n) {
  v.insert(v.end(), {p.x, p.y, p.z, uv.x, uv.y, n.x, n.y, n.z, 1, 0, 0});
}

}  // namespace

SceneKit::SceneKit(int w, int h) : width(w), height(h) {
  stubLibrary = new StubLibrary();
  ScanShaderFolder(platform::FromUtf8(ENGINE_STUBS_DIR));
  renderPipeline = new RenderPipeline();
  // The target must exist before CreateOutput(), which stores the framebuffer in it.
  target_ = std::make_unique<RenderTarget>(Vec2{static_cast<float>(w), static_cast<float>(h)});
  CreateOutput();
}

void SceneKit::CreateOutput() {
  output_ = resourceManager->CreateTexture(width, height, TextureFormat::RGBA8, nullptr, false, false);
  depth_ = resourceManager->CreateTexture(width, height, TextureFormat::Depth, nullptr, false, false);
  outputFramebuffer_ = openGLAPI->CreateFrameBuffer(depth_->name, output_->name, false);
  target_->outputFramebuffer = outputFramebuffer_;
}

// Leaves the stored pointers and name stale, so it must be followed by CreateOutput() or the end
// of the kit.
void SceneKit::DeleteOutput() {
  openGLAPI->DeleteFrameBuffer(outputFramebuffer_);
  resourceManager->DeleteTexture(output_);
  resourceManager->DeleteTexture(depth_);
}

// The target object itself is kept and only resized. The new width and height must be set before
// CreateOutput(), which takes its texture sizes from them.
void SceneKit::Resize(int w, int h) {
  DeleteOutput();
  width = w;
  height = h;
  target_->Resize({static_cast<float>(w), static_cast<float>(h)});
  CreateOutput();
}

// Nodes and target go first, while the pipeline and the stub library still exist.
SceneKit::~SceneKit() {
  nodes_.clear();
  target_.reset();
  DeleteOutput();
  delete renderPipeline;
  renderPipeline = nullptr;
  delete stubLibrary;
  stubLibrary = nullptr;
}

std::vector<uint8_t> SceneKit::ReadOutput() {
  // Rendering may have left another framebuffer bound, so the output is bound before reading.
  openGLAPI->BindFrameBuffer(outputFramebuffer_);
  return openGLAPI->ReadPixels(0, 0, width, height);
}

std::vector<uint8_t> SceneKit::Pixel(int x, int y) {
  openGLAPI->BindFrameBuffer(outputFramebuffer_);
  return openGLAPI->ReadPixels(x, y, 1, 1);
}

void SceneKit::SaveOutput(const std::string& name) {
  // Without PICTURE_DIR nothing is read or written. The folder must already exist, as opening the
  // file does not create it.
  const char* folder = std::getenv("PICTURE_DIR");
  if (folder) WritePng(std::string(folder) + "/" + name + ".png", width, height, ReadOutput());
}

StaticMeshNode* SceneKit::MeshFrom(const std::vector<float>& vertices, const std::vector<uint32_t>& indices,
                                   uint32_t format) {
  Mesh* mesh = resourceManager->CreateMesh();
  const VertexFormat* layout = resourceManager->GetVertexFormat(format);
  // The count comes from the bytes: a box has 24 * 11 floats, 1056 bytes, which at a stride of 44
  // is 24 vertices. It must be set before the upload, which receives only a pointer.
  mesh->SetVertexFormat(layout, static_cast<int32_t>(vertices.size() * sizeof(float) / layout->stride));
  mesh->UploadVertices(vertices.data());
  mesh->SetIndexCount(static_cast<int32_t>(indices.size()));
  mesh->UploadIndices(indices.data());
  auto* node = Make<StaticMeshNode>();
  node->SetMesh(mesh);
  return node;
}

// h holds half the size along each axis, so the box reaches from -h to h. Corners are not shared
// between faces, since each face needs its own normal.
StaticMeshNode* SceneKit::Box(Vec3 h) {
  std::vector<float> v;
  std::vector<uint32_t> i;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    // u is an axis at right angles to n, and w completes the pair that spans the face. For n = (1,
    // 0, 0), u is (0, 1, 0).
    Vec3 u = n.y != 0 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 w = Cross(n, u);
    auto corner = [&](float a, float b) {
      return Vec3{(n.x + u.x * a + w.x * b) * h.x, (n.y + u.y * a + w.y * b) * h.y, (n.z + u.z * a + w.z * b) * h.z};
    };
    uint32_t base = static_cast<uint32_t>(v.size() / kFloatsPerVertex);
    AddVertex(v, corner(-1, -1), {0, 0}, n);
    AddVertex(v, corner(1, -1), {1, 0}, n);
    AddVertex(v, corner(1, 1), {1, 1}, n);
    AddVertex(v, corner(-1, 1), {0, 1}, n);
    // Clockwise seen from outside: solid passes cull the counter-clockwise side.
    i.insert(i.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  }
  return MeshFrom(v, i, kFullVertex);
}

// s is half the side length; the square lies at y = 0 around the origin.
StaticMeshNode* SceneKit::Plane(float s) {
  std::vector<float> v;
  AddVertex(v, {-s, 0, -s}, {0, 0}, {0, 1, 0});
  AddVertex(v, {s, 0, -s}, {1, 0}, {0, 1, 0});
  AddVertex(v, {s, 0, s}, {1, 1}, {0, 1, 0});
  AddVertex(v, {-s, 0, s}, {0, 1}, {0, 1, 0});
  return MeshFrom(v, {0, 1, 2, 0, 2, 3}, kFullVertex);  // clockwise seen from above
}

SolidMaterial* SceneKit::Solid(Vec4 color, float emissive) {
  auto* material = Make<SolidMaterial>();
  for (Slot* slot : material->GetInputSlots()) {
    if (*slot->GetName() == "baseColor") static_cast<Vec4Slot*>(slot)->DefaultNode().SetValue(color);
  }
  SetParameter(material, "emissive", emissive);
  SetParameter(material, "specular", 0.3f);
  return material;
}

// The cast is unchecked, so name must belong to a float slot. A name that matches no slot changes
// nothing and reports nothing.
void SceneKit::SetParameter(SolidMaterial* material, const std::string& name, float value) {
  for (Slot* slot : material->GetInputSlots()) {
    if (*slot->GetName() == name) static_cast<FloatSlot*>(slot)->DefaultNode().SetValue(value);
  }
}

Drawable* SceneKit::Object(StaticMeshNode* mesh, Node* material, Vec3 position) {
  auto* drawable = Make<Drawable>();
  drawable->mesh.Connect(mesh);
  drawable->material.Connect(material);
  drawable->move.DefaultNode().SetValue(position);
  return drawable;
}

CameraNode* SceneKit::Camera(Vec3 target, float distance, Vec3 orientation) {
  auto* camera = Make<CameraNode>();
  camera->target.DefaultNode().SetValue(target);
  camera->distance.DefaultNode().SetValue(distance);
  camera->orientation.DefaultNode().SetValue(orientation);
  return camera;
}

// Gives the pixel position at which the camera shows a point, counted from the lower left. The
// globals are local, so the call leaves no shared uniforms changed.
Vec2 SceneKit::Project(CameraNode& camera, Vec3 point, Vec2 size) {
  GlobalUniforms globals{};
  // Set before Setup(), so the camera can take the target size into account.
  globals.gRenderTargetSize = size;
  camera.Setup(globals);
  Vec4 clip = globals.gProjection * (globals.gCamera * Vec4{point.x, point.y, point.z, 1});
  // Dividing by w gives -1 to 1, which is then scaled to pixels: clip.x = 1 and clip.w = 2 at
  // width 64 give (0.25 + 0.5) * 64 = 48. The point must not have w = 0.
  return {(clip.x / clip.w * 0.5f + 0.5f) * size.x, (clip.y / clip.w * 0.5f + 0.5f) * size.y};
}
