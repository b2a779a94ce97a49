/*
 * Builds the documents of two productions as text, loads them through the player's loader and
 * measures what they draw. Tests that load a document make a SceneKit first and delete the
 * document themselves before the kit goes. Small helpers reduce a picture to a number, such as its
 * colourfulness, mean colour or difference from another picture, which the tests hold against
 * limits. One test reads the document's JSON directly instead of drawing it. The last tests check
 * the building blocks of the documents: Base64, mesh winding and image formats.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <map>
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
#include "tools/music/Arrangement.h"
#include "tools/production/Production.h"

using namespace core;
using namespace render;
using namespace document;
using namespace shaders;
using namespace scene;
using namespace timeline;

namespace {

// Reads the types from the text and not from the loaded nodes; a type used many times counts once.
std::set<std::string> NodeTypesIn(const std::string& json) {
  rapidjson::Document dom;
  dom.Parse(json.c_str());
  std::set<std::string> types;
  for (const auto& entry : dom["nodes"].GetArray()) types.insert(entry["node"].GetString());
  return types;
}

TEST(Production, DocumentsLoadThroughThePlayersLoaderWithoutAnError) {
  SceneKit kit(64, 36);  // the engine's stubs and pipeline, as the player has them
  // Started after the kit, so that messages from setting up the pipeline do not count as errors of
  // the documents.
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
  // The demo has to use every registered node type, so registering a new one fails here until the
  // demo contains it.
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
  // The first document is gone before the second is loaded, so a picture that leaned on anything
  // of the first would come out different.
  delete first;
  Document* second = LoadDocumentFromText(demo);
  ASSERT_NE(second, nullptr);
  second->movie.Get()->Draw(kit.Target(), kBeat);
  // The pictures must match byte for byte, so drawing may depend on the beat but not on real time
  // or on earlier draws.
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
  // The box starts inside out, so that any bright pixel sets all four sides. If none is found,
  // right stays below left and the result is 0.
  int left = width, right = -1, bottom = height, top = -1;
  // Rows run from the bottom up, so starting at 3/10 of the height skips the lowest part: 54 rows
  // of 180.
  for (int y = height * 3 / 10; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The red channel alone decides whether a pixel is bright.
      if (picture[(static_cast<size_t>(y) * width + x) * 4] < 128) continue;
      left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
    }
  }
  delete loading;
  // Both edges belong to the title, hence the + 1: columns 10 to 19 are 10 wide.
  return right < left ? 0.0f : static_cast<float>(right - left + 1) / static_cast<float>(top - bottom + 1);
}

TEST(Production, TextKeepsItsProportionsOnScreensOfAnyAspect) {
  float wide = TitleProportion(320, 180);
  // This also rejects the 0 that stands for no title found, with which the comparisons below would
  // show nothing.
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
    // Red against green, and yellow against blue. A grey pixel gives 0 for both; pure red gives
    // 255 and 127.5.
    const double opponents[2] = {r - g, 0.5 * (r + g) - b};
    for (int k = 0; k < 2; ++k) sum[k] += opponents[k], squares[k] += opponents[k] * opponents[k];
  }
  double mean[2], deviation[2];
  for (int k = 0; k < 2; ++k) {
    mean[k] = sum[k] / count;
    // Rounding can push the variance of an even picture slightly below zero, and the square root
    // would then be NaN.
    deviation[k] = std::sqrt(std::max(0.0, squares[k] / count - mean[k] * mean[k]));
  }
  return std::hypot(deviation[0], deviation[1]) + 0.3 * std::hypot(mean[0], mean[1]);
}

std::vector<double> MeanColour(const std::vector<uint8_t>& rgba) {
  std::vector<double> mean(3, 0.0);
  // Steps over whole pixels and leaves the alpha out of the mean.
  for (size_t i = 0; i < rgba.size(); i += 4) {
    for (int k = 0; k < 3; ++k) mean[k] += rgba[i + k];
  }
  for (double& channel : mean) channel /= static_cast<double>(rgba.size() / 4);
  return mean;
}

// The luma below which `share` of the picture's pixels lie.
int LumaPercentile(const std::vector<uint8_t>& rgba, double share) {
  std::vector<int> lumas;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    lumas.push_back(static_cast<int>(0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2]));
  }
  // Only the value at this index needs its sorted place. For 160 by 90 pixels and a share of 0.01
  // that is index 144 of 14400. The share must stay below 1, or the index would lie past the end.
  std::nth_element(lumas.begin(), lumas.begin() + static_cast<ptrdiff_t>(share * lumas.size()), lumas.end());
  return lumas[static_cast<size_t>(share * lumas.size())];
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  // The bytes are widened to int so that the difference can be negative. Alpha is counted as well:
  // a change of 4 in each colour with equal alpha gives a mean of 3. The second picture must be at
  // least as large as the first.
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
  return sum / static_cast<double>(a.size());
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
  // Checked after the draw, so that errors from drawing the loading screen are caught along with
  // those from loading.
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  delete loading;
  delete document;
}

// A program for each pair of stub texts the passes were built from, not
// one for each pass: passes of the same stubs share theirs.
TEST(Showcase, CompilesOneProgramForEachDistinctSource) {
  SceneKit kit(64, 36);
  // The kit may have linked programs of its own, so only the growth from here on is compared.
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
    // Brings the pass up to date before its source is read; a pass that still has no source is
    // left out of both counts.
    pass->Update();
    if (!pass->GetSource()) continue;
    ++passes;
    sources.insert({pass->GetSource()->vertexText, pass->GetSource()->fragmentText});
  }
  // Without any sharing, one program for each pass would satisfy the next check as well.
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
  const std::set<std::string> flat{"Tunnel", "Kaleidoscope"};  // drawn by a stub alone, edge to edge
  constexpr double kColourful = 40;
  constexpr double kUnlike = 20;  // mean colours this far apart, in 8-bit steps
  constexpr int kBlack = 16;      // the darkest 1 % of a 3D scene's pixels, luma at most
  SceneKit kit(160, 90);
  LogCapture log;
  Document* document = LoadDocumentFromText(MakeShowcaseDocument(ENGINE_STUBS_DIR));
  ASSERT_NE(document, nullptr);
  std::vector<std::vector<double>> means;
  for (const Moment& moment : moments) {
    document->movie.Get()->Draw(kit.Target(), moment.beat);
    std::vector<uint8_t> picture = kit.ReadOutput();
    EXPECT_GE(Colourfulness(picture), kColourful) << moment.scene;
    if (!flat.count(moment.scene)) {
      EXPECT_LE(LumaPercentile(picture, 0.01), kBlack) << moment.scene;
    }
    means.push_back(MeanColour(picture));
  }
  for (size_t i = 0; i < means.size(); ++i) {
    // Stopping at i takes each pair once, 21 pairs for the 7 scenes.
    for (size_t j = 0; j < i; ++j) {
      // The straight distance between two mean colours: differences of 12, 16 and 0 give 20, which
      // just passes.
      double distance = std::hypot(means[i][0] - means[j][0], means[i][1] - means[j][1], means[i][2] - means[j][2]);
      EXPECT_GE(distance, kUnlike) << moments[i].scene << " and " << moments[j].scene;
    }
  }
  // Just before the end at beat 384. At 384 itself no clip is active, and the picture would be
  // black without any fade.
  document->movie.Get()->Draw(kit.Target(), 383.95f);
  std::vector<double> end = MeanColour(kit.ReadOutput());
  EXPECT_LT(std::max({end[0], end[1], end[2]}), 3.0);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  delete document;
}

// The camera of the rings shakes on the beats the music plays its snare
// on: the picture moves more on those beats than on the kicks between.
TEST(Showcase, ShakesOnTheBeatsTheSnareIsHeardOn) {
  SceneKit kit(160, 90);
  Document* document = LoadDocumentFromText(MakeShowcaseDocument(ENGINE_STUBS_DIR));
  ASSERT_NE(document, nullptr);
  const std::vector<double> snares = music::SnareBeats(music::kShowcase);
  // Indexed by whether the beat has a snare: 0 for the beats between, 1 for the snares.
  double change[2] = {0, 0};
  int beats[2] = {0, 0};
  for (int beat = 65; beat < 72; ++beat) {  // the rings, from one side
    // A picture from a quarter beat earlier is the reference, so a jolt on the beat itself shows
    // up as a large difference.
    document->movie.Get()->Draw(kit.Target(), beat - 0.25f);
    std::vector<uint8_t> before = kit.ReadOutput();
    document->movie.Get()->Draw(kit.Target(), static_cast<float>(beat));
    // The search needs the snare beats in ascending order and matches exactly, which works because
    // whole numbers are exact in a double.
    const bool snare = std::binary_search(snares.begin(), snares.end(), double{static_cast<double>(beat)});
    change[snare] += MeanDifference(before, kit.ReadOutput());
    ++beats[snare];
  }
  // Both kinds of beat must occur among 65 to 71, or the means below would divide by zero.
  ASSERT_GT(beats[0], 0);
  ASSERT_GT(beats[1], 0);
  // Compares means, as the two kinds need not be equally frequent: a snare beat must move the
  // picture over 1.3 times as much.
  EXPECT_GT(change[1] / beats[1], 1.3 * change[0] / beats[0]) << "on the snare, and on the beats between";
  delete document;
}

// Each scene under a sky with a sun is lit from that sun: its shadows fall
// away from the sun the audience sees.
TEST(Showcase, LightsEachSceneFromTheSunInItsSky) {
  rapidjson::Document dom;
  const std::string json = MakeShowcaseDocument(ENGINE_STUBS_DIR);
  dom.Parse(json.c_str());
  std::map<int, const rapidjson::Value*> nodes;
  // Nodes refer to each other by id, so this index is what lets the loop below follow a link. The
  // pointers lead into the parsed document, which is not changed afterwards.
  for (const auto& node : dom["nodes"].GetArray()) nodes[node["id"].GetInt()] = &node;
  auto slots = [&](int id) -> const rapidjson::Value& { return (*nodes.at(id))["slots"]; };
  auto direction = [](const rapidjson::Value& vector) {
    const double x = vector["x"].GetDouble(), y = vector["y"].GetDouble(), z = vector["z"].GetDouble();
    const double length = std::sqrt(x * x + y * y + z * z);
    // Scaled to length 1, so that the dot product of two directions is the cosine of the angle
    // between them.
    return std::vector<double>{x / length, y / length, z / length};
  };
  int sunlit = 0;
  for (const auto& [id, node] : nodes) {
    // From each scene the loop follows drawable, material, solid pass and fragment shader to a
    // stub with a sunDirection. Whatever lacks a link on the way is passed over, since most
    // objects need not be a sky.
    if (std::string((*node)["node"].GetString()) != "Scene" || !slots(id).HasMember("Drawables")) continue;
    for (const auto& drawable : slots(id)["Drawables"].GetArray()) {
      const rapidjson::Value& drawn = slots(drawable.GetInt());
      if (!drawn.HasMember("Material") || !nodes.count(drawn["Material"].GetInt())) continue;
      const rapidjson::Value& material = slots(drawn["Material"].GetInt());
      if (!material.HasMember("Solid Pass")) continue;
      const rapidjson::Value& stub = slots(slots(material["Solid Pass"].GetInt())["Fragment shader"].GetInt());
      if (!stub.IsObject() || !stub.HasMember("sunDirection")) continue;
      const std::vector<double> sun = direction(stub["sunDirection"]["default"]);
      const std::vector<double> light = direction(slots(id)["Skylight direction"]["default"]);
      const double cosine = sun[0] * light[0] + sun[1] * light[1] + sun[2] * light[2];
      // A larger cosine means a smaller angle: 2 degrees give about 0.9994, and the light must
      // come closer to the sun than that.
      EXPECT_GT(cosine, std::cos(2 * 3.14159265 / 180)) << (*node)["name"].GetString() << ": within 2 degrees";
      ++sunlit;
    }
  }
  // Makes sure that the loop did find skies; with none found, no comparison above would have run.
  EXPECT_GE(sunlit, 5);
}

// Each 32 beats of the second drop goes on from the last: no moment of it
// shows the picture of 32 beats before.
TEST(Showcase, TheSecondDropShowsNoPictureTwice) {
  SceneKit kit(160, 90);
  Document* document = LoadDocumentFromText(MakeShowcaseDocument(ENGINE_STUBS_DIR));
  ASSERT_NE(document, nullptr);
  const float drop2 = static_cast<float>(music::kShowcase.drop2);
  for (float beat : {0.5f, 6.5f, 9.0f, 14.5f, 18.0f, 22.75f, 26.0f, 31.5f}) {
    // Pass 0 compares the first 32 beats with the second, and pass 32 the second with the third.
    for (float pass : {0.0f, 32.0f}) {
      document->movie.Get()->Draw(kit.Target(), drop2 + pass + beat);
      std::vector<uint8_t> earlier = kit.ReadOutput();
      document->movie.Get()->Draw(kit.Target(), drop2 + pass + 32 + beat);
      EXPECT_GT(MeanDifference(earlier, kit.ReadOutput()), 2.0) << "beat " << drop2 + pass + beat << " and 32 later";
    }
  }
  delete document;
}

// The picture moves from one 60 Hz frame to the next where the audience
// expects it to: the garden's camera travels, and the tunnel flies on at
// full speed from the first frame of each of its cuts in the drop.
TEST(Showcase, MovesFromFrameToFrame) {
  struct Moment {
    const char* what;
    float beat;
    double change;  // mean difference of the frame after, in 8-bit steps, at least
  };
  const Moment moments[] = {{"Garden", 150, 0.2},
                            {"the tunnel's first cut in the drop", 200, 5.0},
                            {"the tunnel's second", 232, 5.0},
                            {"the tunnel's third", 264, 5.0}};
  // 135 beats a minute are 2.25 a second, or 0.0375 beats for each of 60 frames.
  constexpr float kFrameBeats = 135.0f / 60 / 60;
  SceneKit kit(160, 90);
  Document* document = LoadDocumentFromText(MakeShowcaseDocument(ENGINE_STUBS_DIR));
  ASSERT_NE(document, nullptr);
  for (const Moment& moment : moments) {
    document->movie.Get()->Draw(kit.Target(), moment.beat);
    std::vector<uint8_t> first = kit.ReadOutput();
    // Both frames lie on the same side of a cut, at 200 and 200.0375 for the first, so the
    // difference measures the flight and not the cut itself.
    document->movie.Get()->Draw(kit.Target(), moment.beat + kFrameBeats);
    EXPECT_GE(MeanDifference(first, kit.ReadOutput()), moment.change) << moment.what;
  }
  delete document;
}

TEST(DocumentBuilder, Base64RoundTripsThroughTheLoadersDecoder) {
  // Base64 works in groups of three bytes, so the short lengths cover no padding as well as one
  // and two padding characters, and the empty input.
  for (size_t length : {0, 1, 2, 3, 4, 5, 255}) {
    std::vector<uint8_t> bytes(length);
    // As 37 is odd, the values do not repeat within 256 steps. The longest case thus holds 255
    // different bytes, zero among them.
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
      // The normal of the triangle's first corner, five floats into the vertex, stands for the
      // outward direction.
      const float* n = &v[mesh.indices[i] * docbuilder::MeshData::kFloatsPerVertex + 5];
      Vec3 face = Cross(p(1) - p(0), p(2) - p(0));
      if (Length(face) < 1e-6f) continue;  // the poles of a sphere
      // The cross product of a clockwise triangle points away from the viewer. Corners (0,0,0),
      // (0,1,0) and (1,0,0), seen from +z, give (0,0,-1), which is -1 against the normal (0,0,1).
      EXPECT_LE(face.x * n[0] + face.y * n[1] + face.z * n[2], 0) << "triangle " << i / 3;
    }
  }
}

TEST(DocumentBuilder, EncodesTheFourFormatsInBlueGreenRedAlphaOrder) {
  docbuilder::Image red;
  red.width = red.height = 1;
  red.rgba = {1, 0, 0, 1};
  // Red is third in the byte order, after blue and green and before alpha.
  EXPECT_EQ(docbuilder::Encode(red, "RGBA8").bytes, (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(docbuilder::Encode(red, "RGBA16").bytes.size(), 8u);
  // A half float keeps its exponent above 10 bits of fraction with a bias of 15, so 1.0 is 15 <<
  // 10.
  EXPECT_EQ(docbuilder::ToHalf(1.0f), 0x3C00);
  // Bytes 4 and 5 are the third channel, red, with the low byte of 0x3C00 first.
  EXPECT_EQ(docbuilder::Encode(red, "RGBA16F").bytes[4], 0x00);
  EXPECT_EQ(docbuilder::Encode(red, "RGBA16F").bytes[5], 0x3C);
  EXPECT_EQ(docbuilder::Encode(red, "RGBA32F").bytes.size(), 16u);
}

}  // namespace
