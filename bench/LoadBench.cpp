// Document loading against a bare rapidjson parse of the same text, and
// Base64 decoding against memcpy of the same number of bytes.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "bench/HiddenWindow.h"
#include "core/Document.h"
#include "core/Logger.h"
#include "document/Base64.h"
#include "document/JSONDeserializer.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "render/DeviceTypes.h"
#include "render/Mesh.h"
#include "render/ResourceManager.h"
#include "render/Texture.h"
#include "tools/docbuilder/DocumentBuilder.h"
#include "tools/production/Production.h"

using namespace core;
using namespace render;
using namespace document;

using namespace app;

namespace {

constexpr int kWindowSize = 64;

const std::string& DemoText() {
  static const std::string text = MakeDemoDocument(ENGINE_STUBS_DIR);
  return text;
}

void RapidjsonParse(benchmark::State& state) {
  const std::string& text = DemoText();
  for (auto _ : state) {
    rapidjson::Document dom;
    dom.Parse(text.c_str());
    benchmark::DoNotOptimize(dom.IsObject());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(RapidjsonParse)->Unit(benchmark::kMillisecond);

void LoadDocument(benchmark::State& state) {
  const std::string& text = DemoText();
  for (auto _ : state) {
    Document* document = LoadDocumentFromText(text);
    state.PauseTiming();
    delete document;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(LoadDocument)->Unit(benchmark::kMillisecond);

// The texture and mesh payloads of demo.qmx, decoded ahead, as the GPU
// uploads of a load make them: the share of the load the driver takes.
struct Payloads {
  struct Image {
    int32_t width, height, format;
    std::vector<uint8_t> pixels;
  };
  struct Geometry {
    uint32_t mask;
    int32_t vertexCount;
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
  };
  std::vector<Image> images;
  std::vector<Geometry> meshes;
};

Payloads DecodePayloads(const std::string& text) {
  const std::map<std::string, int32_t> formats = {{"RGBA8", TextureFormat::RGBA8},
                                                  {"RGBA16", TextureFormat::RGBA16},
                                                  {"RGBA16F", TextureFormat::RGBA16F},
                                                  {"RGBA32F", TextureFormat::RGBA32F}};
  rapidjson::Document dom;
  dom.Parse(text.c_str());
  Payloads payloads;
  for (const auto& entry : dom["nodes"].GetArray()) {
    std::string type = entry["node"].GetString();
    if (type == "Texture") {
      Payloads::Image image{
          entry["width"].GetInt(), entry["height"].GetInt(), formats.at(entry["type"].GetString()), {}};
      std::string bytes = Base64Decode(entry["base64"].GetString());
      image.pixels.assign(bytes.begin(), bytes.end());
      payloads.images.push_back(std::move(image));
    } else if (type == "Static Mesh") {
      Payloads::Geometry mesh{entry["format"].GetUint(), entry["vertexcount"].GetInt(), {}, {}};
      for (const auto& v : entry["vertices"].GetArray()) mesh.vertices.push_back(v.GetFloat());
      if (entry.HasMember("indices")) {
        for (const auto& i : entry["indices"].GetArray()) mesh.indices.push_back(i.GetUint());
      }
      payloads.meshes.push_back(std::move(mesh));
    }
  }
  return payloads;
}

void UploadPayloads(benchmark::State& state) {
  const Payloads payloads = DecodePayloads(DemoText());
  std::vector<Texture*> textures;
  std::vector<Mesh*> meshes;
  for (auto _ : state) {
    for (const Payloads::Image& image : payloads.images) {
      std::unique_ptr<uint8_t[]> pixels(new uint8_t[image.pixels.size()]);
      std::memcpy(pixels.get(), image.pixels.data(), image.pixels.size());
      textures.push_back(
          resourceManager->CreateTextureFromData(image.width, image.height, image.format, std::move(pixels)));
    }
    for (const Payloads::Geometry& geometry : payloads.meshes) {
      Mesh* mesh = resourceManager->CreateMesh();
      mesh->SetVertexFormat(resourceManager->GetVertexFormat(geometry.mask), geometry.vertexCount);
      mesh->UploadVertices(geometry.vertices.data());
      mesh->SetIndexCount(static_cast<int32_t>(geometry.indices.size()));
      if (!geometry.indices.empty()) mesh->UploadIndices(geometry.indices.data());
      meshes.push_back(mesh);
    }
    state.PauseTiming();
    for (Texture* texture : textures) resourceManager->DeleteTexture(texture);
    for (Mesh* mesh : meshes) resourceManager->DeleteMesh(mesh);
    textures.clear();
    meshes.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DemoText().size()));
}
BENCHMARK(UploadPayloads)->Unit(benchmark::kMillisecond);

// A chain of drawables, each the child of the one before, with its entries
// in dependency order (what a node depends on listed before it), in the
// reverse of that, or shuffled.
enum ChainOrder { kForward = 0, kReverse = 1, kShuffled = 2 };

std::string ChainDocument(int count, int order) {
  std::vector<int> ids(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) ids[static_cast<size_t>(i)] = i + 3;
  if (order == kForward) std::reverse(ids.begin(), ids.end());
  if (order == kShuffled) std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  std::string text =
      R"({"nodes":[{"node":"Document","id":1,"slots":{"graphs":[2]}},{"node":"Graph","id":2,"slots":{"nodes":[)";
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(i + 3);
  text += "]}}";
  const int last = count + 2;
  for (int id : ids) {
    text += R"(,{"node":"Drawable","id":)" + std::to_string(id);
    if (id < last) text += R"(,"slots":{"Children":[)" + std::to_string(id + 1) + "]}";
    text += "}";
  }
  return text + "]}";
}

// Loads of the text, each deleted again outside the timing.
void TimeLoads(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    Document* document = LoadDocumentFromText(text);
    state.PauseTiming();
    delete document;
    state.ResumeTiming();
  }
}

// Several short runs, of which the fastest counts: a load or a deletion of
// a large document is memory-bound, so a neighbour on the machine or an
// interruption adds to a run's time, and nothing takes from it.
void FastestOfRuns(benchmark::internal::Benchmark* rows, double seconds) {
  rows->Unit(benchmark::kMillisecond)
      ->MinTime(seconds)
      ->Repetitions(5)
      ->ComputeStatistics("min",
                          [](const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); })
      ->ReportAggregatesOnly(true);
}

void LoadRows(benchmark::internal::Benchmark* rows) { FastestOfRuns(rows, 0.3); }
void DeletionRows(benchmark::internal::Benchmark* rows) { FastestOfRuns(rows, 0.1); }

void LoadChain(benchmark::State& state) {
  TimeLoads(state, ChainDocument(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  state.counters["nodes"] = static_cast<double>(state.range(0));
}
BENCHMARK(LoadChain)->ArgsProduct({{3000, 30000}, {kForward, kReverse, kShuffled}})->Apply(LoadRows);

// Entries listed with what each reads before it, after it, or shuffled.
std::vector<std::string> InOrder(std::vector<std::string> entries, int order) {
  if (order == kReverse) std::reverse(entries.begin(), entries.end());
  if (order == kShuffled) std::shuffle(entries.begin(), entries.end(), std::mt19937(7));
  return entries;
}

std::string Join(const std::vector<std::string>& entries) {
  std::string text = R"({"nodes":[)";
  for (size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
  return text + "]}";
}

// A movie of clips on all tracks, with start times out of order.
std::string ClipsDocument(int count, int order) {
  std::vector<std::string> entries;
  std::string list;
  for (int i = 0; i < count; ++i) {
    const int id = i + 3;
    entries.push_back(R"({"node":"Clip","id":)" + std::to_string(id) + R"(,"slots":{"Start time":{"default":)" +
                      std::to_string((i * 7919) % count) + R"(},"Clip Length":{"default":1},"Track":{"default":)" +
                      std::to_string(i % 8) + "}}}");
    list += (i ? "," : "") + std::to_string(id);
  }
  entries.push_back(R"({"node":"Movie","id":2,"slots":{"clips":[)" + list + "]}}");
  entries.push_back(R"({"node":"Document","id":1,"slots":{"movie":2}})");
  return Join(InOrder(entries, order));
}

void LoadClips(benchmark::State& state) {
  TimeLoads(state, ClipsDocument(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}
BENCHMARK(LoadClips)->ArgsProduct({{3000, 30000}, {kForward, kReverse, kShuffled}})->Apply(LoadRows);

// Drawables that all list one child, or all graphs one Float: the child's
// readers grow with the document while each list stays short.
constexpr int kSharedByDrawables = 0;
constexpr int kSharedByGraphs = 1;

std::string SharedChildDocument(int count, int shape) {
  std::vector<std::string> entries;
  std::string list;
  const bool drawables = shape == kSharedByDrawables;
  for (int i = 0; i < count; ++i) {
    const std::string id = std::to_string(i + 4);
    entries.push_back(drawables ? R"({"node":"Drawable","id":)" + id + R"(,"slots":{"Children":[3]}})"
                                : R"({"node":"Graph","id":)" + id + R"(,"slots":{"nodes":[3]}})");
    list += (i ? "," : "") + id;
  }
  entries.push_back(drawables ? R"({"node":"Drawable","id":3})" : R"({"node":"Float","id":3,"value":1})");
  entries.push_back(drawables ? R"({"node":"Document","id":1,"slots":{"graphs":[2]}})"
                              : R"({"node":"Document","id":1,"slots":{"graphs":[)" + list + "]}}");
  if (drawables) entries.push_back(R"({"node":"Graph","id":2,"slots":{"nodes":[)" + list + "]}}");
  return Join(entries);
}

void LoadSharedChild(benchmark::State& state) {
  TimeLoads(state, SharedChildDocument(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}
BENCHMARK(LoadSharedChild)->ArgsProduct({{3000, 30000}, {kSharedByDrawables, kSharedByGraphs}})->Apply(LoadRows);

// Float nodes with ids 3, 4, 5, ... or a stride apart, as a generator may
// number them.
constexpr int kIdStride = 7037;

void LoadStridedIds(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int stride = static_cast<int>(state.range(1));
  std::vector<std::string> entries{R"({"node":"Document","id":1})"};
  for (int i = 1; i <= count; ++i) {
    entries.push_back(R"({"node":"Float","id":)" + std::to_string(i * stride + 2) + R"(,"value":1})");
  }
  TimeLoads(state, Join(entries));
}
BENCHMARK(LoadStridedIds)->ArgsProduct({{3000, 30000}, {1, kIdStride}})->Apply(LoadRows);

// Deleting a document: a fan (one Float read by every drawable), a flat
// list of Floats, and a chain of drawables, entries in either order.
enum DeletedShape { kFan = 0, kFlat = 1, kChain = 2 };

std::string DeletedDocument(int count, int shape, int order) {
  if (shape == kChain) return ChainDocument(count, order);
  std::vector<std::string> entries;
  std::string list;
  for (int i = 0; i < count; ++i) {
    const int id = i + 4;
    list += (i ? "," : "") + std::to_string(id);
    if (shape == kFan) {
      entries.push_back(R"({"node":"Drawable","id":)" + std::to_string(id) +
                        R"(,"slots":{"Instances":{"default":1,"id":3}}})");
    } else {
      entries.push_back(R"({"node":"Float","id":)" + std::to_string(id) + R"(,"value":1})");
    }
  }
  entries.push_back(R"({"node":"Float","id":3,"value":2})");
  entries.push_back(R"({"node":"Graph","id":2,"slots":{"nodes":[3,)" + list + "]}}");
  entries.push_back(R"({"node":"Document","id":1,"slots":{"graphs":[2]}})");
  return Join(InOrder(entries, order));
}

// Larger than the last-level cache of the machines we measure on.
constexpr size_t kCacheFlushBytes = 64 << 20;

// Writes over more memory than the caches hold, so what was in them is gone.
void FlushCaches() {
  static std::vector<uint8_t> flush(kCacheFlushBytes);
  for (size_t i = 0; i < flush.size(); i += 64) flush[i] = static_cast<uint8_t>(flush[i] + 1);
  benchmark::DoNotOptimize(flush.data());
}

// range(3): 1 empties the caches before each deletion, as a reload meets
// the document it replaces after loading another; 0 deletes the document
// straight after loading it, when a small one is still in the cache.
void DeleteDocument(benchmark::State& state) {
  const std::string text = DeletedDocument(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                           static_cast<int>(state.range(2)));
  for (auto _ : state) {
    state.PauseTiming();
    Document* document = LoadDocumentFromText(text);
    if (state.range(3)) FlushCaches();
    state.ResumeTiming();
    delete document;
  }
}
BENCHMARK(DeleteDocument)
    ->ArgsProduct({{3000, 30000}, {kFan, kFlat, kChain}, {kForward, kReverse, kShuffled}, {0, 1}})
    ->Apply(DeletionRows);

std::string Base64Text(size_t bytes) {
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
  return docbuilder::Base64Encode(data);
}

void Base64Decoding(benchmark::State& state) {
  const std::string text = Base64Text(static_cast<size_t>(state.range(0)));
  std::vector<uint8_t> out(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Base64DecodeInto(text, out.data(), out.size()));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Base64Decoding)->Arg(16 << 20);

void Memcpy(benchmark::State& state) {
  std::vector<uint8_t> in(static_cast<size_t>(state.range(0)), 1), out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Memcpy)->Arg(16 << 20);

}  // namespace

int main(int argc, char** argv) {
  // Loading uploads textures and meshes, and solid materials need the
  // pipeline: the same engine the player starts, in a hidden window.
  std::unique_ptr<platform::Window> window = OpenHiddenWindow(kWindowSize, kWindowSize);
  if (!window) return 1;
  Engine engine;
  if (!engine.Start(platform::FromUtf8(ENGINE_STUBS_DIR).c_str())) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
