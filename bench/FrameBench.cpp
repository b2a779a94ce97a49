// What a frame costs the thread that draws it, next to references measured
// in the same run:
// - a movie of N drawables drawn through MovieNode::Draw against a
//   hand-written loop issuing the same per-draw OpenGL calls;
// - the production's node graph evaluated at rest and with the beat moving,
//   with the number of node operations per frame;
// - the production's frame, at rest and moving, with the heap allocations
//   it makes (counted by this binary's operator new).
//
// The reference loop talks to OpenGL directly on purpose: it is the engine
// left out. It reuses the engine's framebuffers, clears and post-processing,
// which both sides share, and replaces the scene, drawable, material, pass
// and mesh layers with raw calls.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "bench/HiddenWindow.h"
#include "core/Document.h"
#include "core/Node.h"
#include "document/JSONDeserializer.h"
#include "pipeline/RenderPipeline.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "render/GlobalUniforms.h"
#include "render/Mesh.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"
#include "scene/CameraNode.h"
#include "scene/Drawable.h"
#include "scene/Material.h"
#include "scene/MeshNode.h"
#include "scene/SceneNode.h"
#include "shaders/Pass.h"
#include "timeline/MovieNode.h"
#include "tools/docbuilder/DocumentBuilder.h"
#include "tools/production/Production.h"

using namespace core;
using namespace render;
using namespace document;
using namespace shaders;
using namespace pipeline;
using namespace scene;
using namespace timeline;

using namespace app;

namespace {

std::atomic<uint64_t> allocations{0};

}  // namespace

void* operator new(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr float kFrameBeats = 135.0f / 60.0f / 60.0f;  // one 60 Hz frame of the production
constexpr float kGridWidth = 40.0f;
constexpr float kBoxShare = 0.15f;  // of the spacing: half the box's side
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kShadowClearColor = 0xFF00FF80;
constexpr Vec3 kSkylight{0.6f, 0.7f, 0.3f};
constexpr Vec3 kShadowBox{60, 60, 80};

RenderTarget* screen = nullptr;
platform::Window* window = nullptr;
constexpr int kProductionFrames = 120;
constexpr int kWarmUpFrames = 3;
constexpr double kFrameMinSeconds = 3.0;

// A movie of one scene with `count` boxes on a grid, one solid material.
// The grid keeps its size and the boxes shrink as they grow in number, so
// every box is seen and the software rasteriser's share stays small.
std::string GridDocument(int count) {
  int side = 1;
  while (side * side < count) ++side;
  const float spacing = kGridWidth / static_cast<float>(side);
  const float halfSize = spacing * kBoxShare;
  docbuilder::Document doc;
  docbuilder::Id mesh = doc.Add("Static Mesh", "box");
  doc.Mesh(mesh, docbuilder::Box({halfSize, halfSize, halfSize}));
  docbuilder::Id material = doc.Add("Solid Material");
  doc.Set(material, "baseColor", docbuilder::V4{0.8f, 0.5f, 0.3f, 1});
  docbuilder::Id camera = doc.Add("Camera");
  doc.Set(camera, "Distance", 80.0f);
  doc.Set(camera, "Far Z", 1000.0f);
  docbuilder::Id scene = doc.Add("Scene");
  doc.Connect(scene, "Camera", camera);
  doc.Set(scene, "Skylight direction", docbuilder::V3{kSkylight.x, kSkylight.y, kSkylight.z});
  doc.Set(scene, "Shadow map size", docbuilder::V3{kShadowBox.x, kShadowBox.y, kShadowBox.z});
  for (int i = 0; i < count; ++i) {
    docbuilder::Id drawable = doc.Add("Drawable");
    doc.Connect(drawable, "Mesh", mesh);
    doc.Connect(drawable, "Material", material);
    float x = (i % side - side / 2) * spacing, z = (i / side - side / 2) * spacing;
    doc.Set(drawable, "Move", docbuilder::V3{x, 0, z});
    doc.Append(scene, "Drawables", drawable);
  }
  docbuilder::Id clip = doc.Add("Clip");
  doc.Connect(clip, "scene", scene);
  doc.Set(clip, "Clip Length", 1000.0f);
  doc.Set(clip, "Clear color buffer", 1.0f);
  doc.Set(clip, "Clear depth buffer", 1.0f);
  docbuilder::Id movie = doc.Add("Movie");
  doc.Append(movie, "clips", clip);
  docbuilder::Id root = doc.Add("Document");
  doc.Connect(root, "movie", movie);
  docbuilder::Id graph = doc.Add("Graph");
  doc.Append(root, "graphs", graph);
  for (docbuilder::Id id = mesh; id < root; ++id) doc.Append(graph, "nodes", id);
  return doc.Json();
}

std::vector<uint8_t> ReadOutput() {
  openGLAPI->BindFrameBuffer(screen->outputFramebuffer);
  return openGLAPI->ReadPixels(0, 0, kWidth, kHeight);
}

void FinishGpu() {
  // Keeps queued rasterisation from piling up across iterations.
  openGLAPI->ReadPixels(0, 0, 1, 1);
}

struct Grid {
  std::unique_ptr<Document> document;
  MovieNode* movie = nullptr;
  SceneNode* scene = nullptr;
};

Grid LoadGrid(int count) {
  Grid grid;
  grid.document.reset(LoadDocumentFromText(GridDocument(count)));
  grid.movie = grid.document->movie.Get();
  // Builds the programs and lets the driver compile its shader variants,
  // which it does lazily on the drawing thread.
  for (int frame = 0; frame < kWarmUpFrames; ++frame) {
    grid.movie->Draw(*screen, 1.0f);
    FinishGpu();
  }
  grid.scene = grid.movie->GetTrack(0).front()->scene.Get();
  return grid;
}

void EngineFrame(benchmark::State& state) {
  Grid grid = LoadGrid(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    grid.movie->Draw(*screen, 1.0f);
    state.PauseTiming();
    FinishGpu();
    state.ResumeTiming();
  }
  state.counters["draws"] = static_cast<double>(2 * state.range(0));
}

// The calls one pass makes per draw, gathered once from the engine's pass.
struct RawPass {
  GLuint program = 0;
  GLuint uniformBuffer = 0;
  GLsizeiptr blockSize = 0;
  std::vector<uint8_t> block;
  struct GlobalCopy {
    int32_t blockOffset;
    int32_t globalsOffset;
    int32_t bytes;
  };
  std::vector<GlobalCopy> globals;
  std::vector<GLint> samplerLocations;
  struct Attribute {
    GLuint location;
    GLint components;
    uintptr_t offset;
  };
  std::vector<Attribute> attributes;
};

RawPass Gather(Pass& pass, const Mesh& mesh) {
  const ShaderProgram& program = *pass.GetProgram();
  RawPass raw;
  raw.program = program.program;
  raw.uniformBuffer = program.uniformBuffer;
  raw.blockSize = program.uniformBlockSize;
  raw.block = pass.GetUniformData();
  for (const ShaderProgram::Uniform& uniform : program.uniforms) {
    for (const ShaderSource::Uniform& source : pass.GetSource()->uniforms) {
      if (source.name != uniform.name || source.globalId < 0 || source.globalId >= kGlobalUniformCount) continue;
      raw.globals.push_back(
          {uniform.offset, GlobalUniformTable::Get(source.globalId).offset, UniformValueBytes(source.type)});
    }
  }
  for (const ShaderProgram::Sampler& sampler : program.samplers) raw.samplerLocations.push_back(sampler.location);
  for (const ShaderProgram::Attribute& attribute : program.attributes) {
    if (attribute.usage < 0 || attribute.usage >= VertexFormat::kAttributeCount) continue;
    const VertexFormat::Element* element = mesh.format->byAttribute[attribute.usage];
    if (element)
      raw.attributes.push_back(
          {static_cast<GLuint>(attribute.location), attribute.type + 1, static_cast<uintptr_t>(element->offset)});
  }
  return raw;
}

// The alternative to reloading a program's uniform buffer with glBufferData
// per draw: one buffer for the frame's blocks, given fresh storage when a
// frame begins or it fills, written without waiting for queued draws (they
// read other ranges) and bound by range.
struct StreamBuffer {
  static constexpr GLsizeiptr kCapacity = 8 << 20;
  GLuint name = 0;
  GLintptr offset = 0;
  GLint alignment = 256;

  void Orphan() {
    glBindBuffer(GL_UNIFORM_BUFFER, name);
    glBufferData(GL_UNIFORM_BUFFER, kCapacity, nullptr, GL_STREAM_DRAW);
    offset = 0;
  }
  void Begin() {
    if (!name) {
      glGenBuffers(1, &name);
      glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    }
    Orphan();
  }
  void Bind(const void* block, GLsizeiptr size) {
    if (offset + size > kCapacity) Orphan();
    glBindBuffer(GL_UNIFORM_BUFFER, name);
    void* target = glMapBufferRange(GL_UNIFORM_BUFFER, offset, size,
                                    GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    std::memcpy(target, block, static_cast<size_t>(size));
    glUnmapBuffer(GL_UNIFORM_BUFFER);
    glBindBufferRange(GL_UNIFORM_BUFFER, 0, name, offset, size);
    offset += (size + alignment - 1) / alignment * alignment;
  }
};

StreamBuffer* stream = nullptr;  // null: reload per draw, as the engine does

void DrawRaw(RawPass& raw, const Mesh& mesh, const std::vector<Vec3>& positions, const GlobalUniforms& frame) {
  GlobalUniforms local = frame;
  const GLsizei stride = mesh.format->stride;
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
  for (const Vec3& position : positions) {
    local.gWorld = Translation(position);
    local.gView = frame.gCamera * local.gWorld;
    local.gTransformation = frame.gProjection * local.gView;
    local.gSkylightTransformation = frame.gSkylightProjection * (frame.gSkylightCamera * local.gWorld);
    for (const RawPass::GlobalCopy& copy : raw.globals) {
      std::memcpy(raw.block.data() + copy.blockOffset, reinterpret_cast<const uint8_t*>(&local) + copy.globalsOffset,
                  static_cast<size_t>(copy.bytes));
    }
    glUseProgram(raw.program);
    if (stream) {
      stream->Bind(raw.block.data(), raw.blockSize);
    } else {
      glBindBuffer(GL_UNIFORM_BUFFER, raw.uniformBuffer);
      glBufferData(GL_UNIFORM_BUFFER, raw.blockSize, raw.block.data(), GL_DYNAMIC_DRAW);
      glBindBufferBase(GL_UNIFORM_BUFFER, 0, raw.uniformBuffer);
    }
    for (size_t unit = 0; unit < raw.samplerLocations.size(); ++unit) {
      glUniform1i(raw.samplerLocations[unit], static_cast<GLint>(unit));
    }
    for (const RawPass::Attribute& attribute : raw.attributes) {
      glEnableVertexAttribArray(attribute.location);
      glVertexAttribPointer(attribute.location, attribute.components, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(attribute.offset));
    }
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, 1);
  }
}

// range(1): 0 issues the engine's calls, reloading the program's uniform
// buffer per draw; 1 streams every block of the frame through one buffer
// instead, the alternative measured against it.
void HandFrame(benchmark::State& state) {
  StreamBuffer streamBuffer;
  stream = state.range(1) ? &streamBuffer : nullptr;
  Grid grid = LoadGrid(static_cast<int>(state.range(0)));
  SceneNode& scene = *grid.scene;
  Drawable* first = scene.drawables.Get(0);
  Mesh& mesh = *first->mesh.Get()->GetMesh();
  Material& material = *first->material.Get();
  RawPass shadow = Gather(*material.GetPass(RenderStage::Shadow), mesh);
  RawPass solid = Gather(*material.GetPass(RenderStage::Solid), mesh);
  std::vector<Vec3> positions;
  for (size_t i = 0; i < scene.drawables.GetNodeCount(); ++i)
    positions.push_back(scene.drawables.Get(i)->move.GetValue());
  CameraNode& camera = *scene.camera.Get();
  GlobalUniforms frame{};
  auto drawFrame = [&] {
    if (stream) stream->Begin();
    frame.gDirectToScreen = 0;
    screen->BindGBuffer(frame);
    openGLAPI->Clear(true, true, kBlack);
    screen->BindShadowMap(frame);
    openGLAPI->Clear(true, true, kShadowClearColor);
    frame.gCamera = LookAt(-Normalize(kSkylight), {0, 0, 0}, {0, 1, 0}) * Translation(-camera.GetTarget());
    frame.gProjection = Ortho(-kShadowBox.x, -kShadowBox.y, kShadowBox.x, kShadowBox.y, -kShadowBox.z, kShadowBox.z);
    frame.gWorld = Identity();
    frame.gSkylightProjection = frame.gProjection;
    frame.gSkylightCamera = frame.gCamera;
    frame.gSkylightDirection = scene.skylightDirection.GetValue();
    frame.gSkylightColor = scene.skylightColor.GetValue();
    frame.gSkylightAmbient = scene.ambientFactor.GetValue();
    frame.gSkylightSpread = scene.shadowSpread.GetValue();
    frame.gSkylightSampleSpread = scene.sampleSpread.GetValue();
    glActiveTexture(GL_TEXTURE0);
    DrawRaw(shadow, mesh, positions, frame);
    screen->BindGBuffer(frame);
    camera.Setup(frame);
    frame.gSkylightTexture = screen->shadowDepth;
    glBindTexture(GL_TEXTURE_2D, screen->shadowDepth->name);
    DrawRaw(solid, mesh, positions, frame);
    frame.gPPDofEnabled = scene.dofEnabled.GetValue();
    frame.gPPDofFocusDistance = scene.dofFocusDistance.GetValue();
    frame.gPPDofBlur = scene.dofBlur.GetValue();
    // The raw calls went around the engine's state cache.
    openGLAPI->ResetState();
    renderPipeline->PostProcess(*screen, frame);
  };
  for (auto _ : state) {
    drawFrame();
    state.PauseTiming();
    FinishGpu();
    state.ResumeTiming();
  }
  // The reference is only fair if it draws what the engine draws.
  grid.movie->Draw(*screen, 1.0f);
  std::vector<uint8_t> engineImage = ReadOutput();
  drawFrame();
  std::vector<uint8_t> handImage = ReadOutput();
  size_t differing = 0;
  for (size_t i = 0; i < handImage.size(); ++i) differing += handImage[i] != engineImage[i];
  state.counters["picture bytes differing %"] = 100.0 * static_cast<double>(differing) / handImage.size();
  if (streamBuffer.name) glDeleteBuffers(1, &streamBuffer.name);
  stream = nullptr;
  state.counters["draws"] = static_cast<double>(2 * state.range(0));
}

struct Production {
  std::unique_ptr<Document> document;
  MovieNode* movie = nullptr;
  std::vector<Node*> nodes;
};

// Made once and kept to the end of the process, like the player's documents.
Production& TheProduction() {
  static Production* production = [] {
    auto* p = new Production();
    p->document.reset(LoadDocumentFromText(MakeDemoDocument(ENGINE_STUBS_DIR)));
    p->movie = p->document->movie.Get();
    Node::CollectNodes(p->document.get(), p->nodes, CollectMode::Inputs);
    // Every program built once, as the player's warm-up does.
    for (float t = 0; t < p->movie->GetLength(); t += 1.0f) {
      CallFrameCallbacks(t);
      p->movie->Draw(*screen, t);
    }
    return p;
  }();
  return *production;
}

void EvaluateGraph(Production& production, float t) {
  CallFrameCallbacks(t);
  for (Node* node : production.nodes) node->Update();
}

// range(0): 0 holds the beat, 1 moves it by a 60 Hz frame.
void ProductionGraph(benchmark::State& state) {
  Production& production = TheProduction();
  const float step = state.range(0) ? kFrameBeats : 0.0f;
  float t = 100;
  EvaluateGraph(production, t);
  uint64_t operations = Node::OperationCount();
  for (auto _ : state) {
    t += step;
    EvaluateGraph(production, t);
  }
  state.counters["operations/frame"] =
      static_cast<double>(Node::OperationCount() - operations) / static_cast<double>(state.iterations());
}

// Whole frames, the finished picture waited for and swapped, so that a
// replay of the same calls (glretrace) measures the same thing.
void ProductionFrame(benchmark::State& state) {
  Production& production = TheProduction();
  const float step = state.range(0) ? kFrameBeats : 0.0f;
  float t = 100;
  CallFrameCallbacks(t);
  production.movie->Draw(*screen, t);
  FinishGpu();
  uint64_t operations = Node::OperationCount();
  uint64_t allocated = 0;
  const OpenGLAPI::StateCalls callsBefore = openGLAPI->GetStateCalls();
  for (auto _ : state) {
    t += step;
    uint64_t before = allocations.load(std::memory_order_relaxed);
    CallFrameCallbacks(t);
    production.movie->Draw(*screen, t);
    allocated += allocations.load(std::memory_order_relaxed) - before;
    FinishGpu();
    window->SwapBuffers();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["operations/frame"] = static_cast<double>(Node::OperationCount() - operations) / frames;
  state.counters["allocations/frame"] = static_cast<double>(allocated) / frames;
  // The state requests a frame makes, and those the cache let through.
  const OpenGLAPI::StateCalls& calls = openGLAPI->GetStateCalls();
  const auto made = static_cast<double>(calls.made - callsBefore.made);
  state.counters["state requests/frame"] = (made + static_cast<double>(calls.skipped - callsBefore.skipped)) / frames;
  state.counters["state calls/frame"] = made / frames;
}

// Frames vary a lot on a software renderer; longer runs steady the ratio.
BENCHMARK(EngineFrame)->Arg(100)->Arg(1000)->Arg(10000)->MinTime(kFrameMinSeconds)->Unit(benchmark::kMillisecond);
BENCHMARK(HandFrame)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->MinTime(kFrameMinSeconds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProductionGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProductionFrame)->Arg(0)->Arg(1)->Iterations(kProductionFrames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<platform::Window> created = OpenHiddenWindow(kWidth, kHeight);
  window = created.get();
  if (!window) return 1;
  Engine engine;
  if (!engine.Start(platform::FromUtf8(ENGINE_STUBS_DIR).c_str())) return 1;
  RenderTarget target({static_cast<float>(kWidth), static_cast<float>(kHeight)});
  OffscreenOutput output(kWidth, kHeight);
  target.outputFramebuffer = output.Framebuffer();
  screen = &target;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  target.outputFramebuffer = 0;
  return 0;
}
