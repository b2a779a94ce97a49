#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Document.h"
#include "core/NodeClass.h"
#include "core/PropertiesNode.h"
#include "document/Base64.h"
#include "document/JSONDeserializer.h"
#include "render/OpenGLAPI.h"
#include "shaders/Pass.h"
#include "shaders/ShaderBuilder.h"
#include "tests/support/LoadDescription.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SceneKit.h"
#include "timeline/MovieNode.h"
#include "tools/docbuilder/DocumentBuilder.h"
#include "tools/docbuilder/Geometry.h"
#include "tools/production/Production.h"

using namespace core;
using namespace render;
using namespace document;
using namespace shaders;
using namespace scene;
using namespace timeline;

namespace {

std::set<std::string> NodeTypesIn(const std::string& json) {
  rapidjson::Document dom;
  dom.Parse(json.c_str());
  std::set<std::string> types;
  for (const auto& entry : dom["nodes"].GetArray()) types.insert(entry["node"].GetString());
  return types;
}

TEST(Production, DocumentsLoadThroughThePlayersLoaderWithoutAnError) {
  SceneKit kit(64, 36);  // the engine's stubs and pipeline, as the player has them
  LogCapture log;
  std::string demo = MakeDemoDocument(ENGINE_STUBS_DIR);
  Document* document = LoadDocumentFromText(demo);
  Document* loading = LoadDocumentFromText(MakeLoadingDocument(ENGINE_STUBS_DIR));
  ASSERT_NE(document, nullptr);
  ASSERT_NE(loading, nullptr);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  EXPECT_EQ(document->movie.Get()->GetLength(), 256.0f);
  EXPECT_EQ(document->properties.Get()->bpm.GetValue(), 135.0f);
  std::set<std::string> used = NodeTypesIn(demo);
  for (const std::string& type : NodeClassRegistry::Get().GetNames()) EXPECT_TRUE(used.count(type)) << type;
  int tracks = 0;
  for (int i = 0; i < MovieNode::kTrackCount; ++i) tracks += !document->movie.Get()->GetTrack(i).empty();
  EXPECT_GE(tracks, 3);
  delete loading;
  delete document;
}

TEST(Production, LoadsAlikeWithPayloadsReadWhileParsingOrFromTheTree) {
  SceneKit kit(64, 36);
  EXPECT_LOADS_ALIKE(MakeDemoDocument(ENGINE_STUBS_DIR));
  EXPECT_LOADS_ALIKE(MakeLoadingDocument(ENGINE_STUBS_DIR));
}

TEST(Production, AReloadedDocumentDrawsTheSamePictureAsTheOneItReplaced) {
  SceneKit kit(64, 36);
  LogCapture log;
  std::string demo = MakeDemoDocument(ENGINE_STUBS_DIR);
  constexpr float kBeat = 100.5f;
  Document* first = LoadDocumentFromText(demo);
  ASSERT_NE(first, nullptr);
  first->movie.Get()->Draw(kit.Target(), kBeat);
  std::vector<uint8_t> before = kit.ReadOutput();
  delete first;
  Document* second = LoadDocumentFromText(demo);
  ASSERT_NE(second, nullptr);
  second->movie.Get()->Draw(kit.Target(), kBeat);
  EXPECT_EQ(kit.ReadOutput(), before);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  delete second;
}

// The width over the height of the bright pixels above the lowest 30
// percent of the picture: the loading screen's title there.
float TitleProportion(int width, int height) {
  SceneKit kit(width, height);
  Document* loading = LoadDocumentFromText(MakeLoadingDocument(ENGINE_STUBS_DIR));
  loading->movie.Get()->Draw(kit.Target(), 0.5f);
  std::vector<uint8_t> picture = kit.ReadOutput();
  int left = width, right = -1, bottom = height, top = -1;
  for (int y = height * 3 / 10; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (picture[(static_cast<size_t>(y) * width + x) * 4] < 128) continue;
      left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
    }
  }
  delete loading;
  return right < left ? 0.0f : static_cast<float>(right - left + 1) / static_cast<float>(top - bottom + 1);
}

TEST(Production, TextKeepsItsProportionsOnScreensOfAnyAspect) {
  float wide = TitleProportion(320, 180);
  ASSERT_GT(wide, 2.0f);
  for (auto [width, height] : {std::pair{320, 240}, std::pair{320, 256}, std::pair{400, 160}}) {
    EXPECT_NEAR(TitleProportion(width, height), wide, wide * 0.06f) << width << "x" << height;
  }
}

// Hasler and Suesstrunk's colourfulness of an RGBA picture: about 15 for a
// dull picture, above 40 for a colourful one.
double Colourfulness(const std::vector<uint8_t>& rgba) {
  double sum[2] = {0, 0}, squares[2] = {0, 0};
  const size_t count = rgba.size() / 4;
  for (size_t i = 0; i < count; ++i) {
    double r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2];
    const double opponents[2] = {r - g, 0.5 * (r + g) - b};
    for (int k = 0; k < 2; ++k) sum[k] += opponents[k], squares[k] += opponents[k] * opponents[k];
  }
  double mean[2], deviation[2];
  for (int k = 0; k < 2; ++k) {
    mean[k] = sum[k] / count;
    deviation[k] = std::sqrt(std::max(0.0, squares[k] / count - mean[k] * mean[k]));
  }
  return std::hypot(deviation[0], deviation[1]) + 0.3 * std::hypot(mean[0], mean[1]);
}

std::vector<double> MeanColour(const std::vector<uint8_t>& rgba) {
  std::vector<double> mean(3, 0.0);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    for (int k = 0; k < 3; ++k) mean[k] += rgba[i + k];
  }
  for (double& channel : mean) channel /= static_cast<double>(rgba.size() / 4);
  return mean;
}

TEST(Showcase, LoadsWithoutAnErrorAndLastsItsMusic) {
  SceneKit kit(64, 36);
  LogCapture log;
  Document* document = LoadDocumentFromText(MakeShowcaseDocument(ENGINE_STUBS_DIR));
  Document* loading = LoadDocumentFromText(MakeShowcaseLoadingDocument(ENGINE_STUBS_DIR));
  ASSERT_NE(document, nullptr);
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(document->movie.Get()->GetLength(), 384.0f);  // 384 beats of music
  EXPECT_EQ(document->properties.Get()->bpm.GetValue(), 135.0f);
  loading->movie.Get()->Draw(kit.Target(), 0.5f);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  delete loading;
  delete document;
}

// A program for each pair of stub texts the passes were built from, not
// one for each pass: passes of the same stubs share theirs.
TEST(Showcase, CompilesOneProgramForEachDistinctSource) {
  SceneKit kit(64, 36);
  const uint64_t linkedBefore = openGLAPI->ProgramsLinked();
  Document* document = LoadDocumentFromText(MakeShowcaseDocument(ENGINE_STUBS_DIR));
  ASSERT_NE(document, nullptr);
  std::vector<Node*> nodes;
  Node::CollectNodes(document, nodes, CollectMode::Inputs);
  std::set<std::pair<std::string, std::string>> sources;
  size_t passes = 0;
  for (Node* node : nodes) {
    auto* pass = dynamic_cast<Pass*>(node);
    if (!pass) continue;
    pass->Update();
    if (!pass->GetSource()) continue;
    ++passes;
    sources.insert({pass->GetSource()->vertexText, pass->GetSource()->fragmentText});
  }
  EXPECT_GT(passes, sources.size()) << "some passes share their stubs";
  EXPECT_EQ(openGLAPI->ProgramsLinked() - linkedBefore, sources.size());
  delete document;
}

// Every scene in the middle of its clip: colourful, compiled without an
// error, and unlike every other scene; the last beat has faded to black.
TEST(Showcase, EachSceneIsColourfulAndUnlikeTheOthersAndTheEndIsBlack) {
  struct Moment {
    const char* scene;
    float beat;
  };
  const Moment moments[] = {{"Daybreak", 20}, {"Neon", 48},          {"Rings", 68},  {"Garden", 150},
                            {"Tunnel", 184},  {"Kaleidoscope", 196}, {"Sunset", 320}};
  constexpr double kColourful = 40;
  constexpr double kUnlike = 20;  // mean colours this far apart, in 8-bit steps
  SceneKit kit(160, 90);
  LogCapture log;
  Document* document = LoadDocumentFromText(MakeShowcaseDocument(ENGINE_STUBS_DIR));
  ASSERT_NE(document, nullptr);
  std::vector<std::vector<double>> means;
  for (const Moment& moment : moments) {
    document->movie.Get()->Draw(kit.Target(), moment.beat);
    std::vector<uint8_t> picture = kit.ReadOutput();
    EXPECT_GE(Colourfulness(picture), kColourful) << moment.scene;
    means.push_back(MeanColour(picture));
  }
  for (size_t i = 0; i < means.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      double distance = std::hypot(means[i][0] - means[j][0], means[i][1] - means[j][1], means[i][2] - means[j][2]);
      EXPECT_GE(distance, kUnlike) << moments[i].scene << " and " << moments[j].scene;
    }
  }
  document->movie.Get()->Draw(kit.Target(), 383.95f);
  std::vector<double> end = MeanColour(kit.ReadOutput());
  EXPECT_LT(std::max({end[0], end[1], end[2]}), 3.0);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  delete document;
}

TEST(DocumentBuilder, Base64RoundTripsThroughTheLoadersDecoder) {
  for (size_t length : {0, 1, 2, 3, 4, 5, 255}) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    std::string decoded = Base64Decode(docbuilder::Base64Encode(bytes));
    EXPECT_EQ(std::vector<uint8_t>(decoded.begin(), decoded.end()), bytes) << length;
  }
}

TEST(DocumentBuilder, MeshesTurnClockwiseSeenFromOutside) {
  for (const docbuilder::MeshData& mesh :
       {docbuilder::Box({1, 2, 3}), docbuilder::Sphere(2, 12, 6), docbuilder::Torus(4, 1, 16, 8)}) {
    const std::vector<float>& v = mesh.vertices;
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
      auto p = [&](int k) {
        const float* f = &v[mesh.indices[i + k] * docbuilder::MeshData::kFloatsPerVertex];
        return Vec3{f[0], f[1], f[2]};
      };
      const float* n = &v[mesh.indices[i] * docbuilder::MeshData::kFloatsPerVertex + 5];
      Vec3 face = Cross(p(1) - p(0), p(2) - p(0));
      if (Length(face) < 1e-6f) continue;  // the poles of a sphere
      EXPECT_LE(face.x * n[0] + face.y * n[1] + face.z * n[2], 0) << "triangle " << i / 3;
    }
  }
}

TEST(DocumentBuilder, EncodesTheFourFormatsInBlueGreenRedAlphaOrder) {
  docbuilder::Image red;
  red.width = red.height = 1;
  red.rgba = {1, 0, 0, 1};
  EXPECT_EQ(docbuilder::Encode(red, "RGBA8").bytes, (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(docbuilder::Encode(red, "RGBA16").bytes.size(), 8u);
  EXPECT_EQ(docbuilder::ToHalf(1.0f), 0x3C00);
  EXPECT_EQ(docbuilder::Encode(red, "RGBA16F").bytes[4], 0x00);
  EXPECT_EQ(docbuilder::Encode(red, "RGBA16F").bytes[5], 0x3C);
  EXPECT_EQ(docbuilder::Encode(red, "RGBA32F").bytes.size(), 16u);
}

}  // namespace
