/*
 * Loads texture and mesh nodes whose pixels, vertices and indices are embedded in the JSON, and
 * checks the resources made of them. The helpers wrap one entry as node 3 of a graph in a
 * document, load it and hand back the node, its Texture or its Mesh. One table lists payloads that
 * must be refused with a single error and leave the node empty. Another gives payload members in
 * many shapes, valid and broken, and requires the same outcome whether they are decoded during
 * parsing or read from the finished tree. Textures are read back through the OpenGL layer, so
 * pixel tests cover the upload too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "core/Document.h"
#include "core/Graph.h"
#include "core/ValueNode.h"
#include "document/JSONDeserializer.h"
#include "render/Mesh.h"
#include "render/OpenGLAPI.h"
#include "render/ResourceManager.h"
#include "render/Texture.h"
#include "scene/MeshNode.h"
#include "tests/support/KeptDocuments.h"
#include "tests/support/LoadDescription.h"
#include "tests/support/LogCapture.h"

using namespace core;
using namespace render;
using namespace document;
using namespace scene;
using namespace timeline;

namespace {

// A document whose graph holds the node of `entry`, id 3.
std::string DocumentWith(const std::string& entry) {
  // The graph lists id 3, so an entry with any other id would not be found by LoadNode().
  return R"({"nodes":[{"node":"Document","id":1,"slots":{"graphs":[2]}},)"
         R"({"node":"Graph","id":2,"slots":{"nodes":[3]}},)" +
         entry + "]}";
}

// Loads one payload node into a document and hands it back.
Node* LoadNode(const std::string& entry) {
  Document* document = LoadKept(DocumentWith(entry));
  if (!document) return nullptr;
  Graph* graph = document->graphs.Get(0);
  // Null also when the graph is empty, as it is when the entry was refused and no node made.
  return graph->nodes.GetNodeCount() ? graph->nodes.GetNode(0) : nullptr;
}

// The fields follow a comma, so they must not be empty or start with one.
Texture* LoadTexture(const std::string& fields) {
  Node* node = LoadNode(R"({"node":"Texture","id":3,)" + fields + "}");
  // GetValue() gives a pointer to the node's Texture pointer. The result is therefore null both
  // when there is no node and when the node holds no texture.
  return node ? *static_cast<TextureNode*>(node)->GetValue() : nullptr;
}

// Null can mean a missing node or a node without a mesh; the malformed table goes through
// LoadNode() to tell them apart.
Mesh* LoadMesh(const std::string& fields) {
  Node* node = LoadNode(R"({"node":"Static Mesh","id":3,)" + fields + "}");
  return node ? static_cast<MeshNode*>(node)->GetMesh() : nullptr;
}

std::vector<uint8_t> ReadTexture(Texture* texture) {
  // The texture is attached to a temporary framebuffer because pixels are read from a framebuffer,
  // not from a texture. It is deleted again before returning.
  uint32_t framebuffer = openGLAPI->CreateFrameBuffer(0, texture->name, false);
  openGLAPI->BindFrameBuffer(framebuffer);
  std::vector<uint8_t> pixels = openGLAPI->ReadPixels(0, 0, texture->width, texture->height);
  openGLAPI->DeleteFrameBuffer(framebuffer);
  return pixels;
}

TEST(TexturePayload, RedThenBluePixelsArriveInOrder) {
  LogCapture log;
  Texture* texture = LoadTexture(R"("width":2,"height":1,"type":"RGBA8","base64":"AAD///8AAP8=")");
  ASSERT_NE(texture, nullptr) << log.All();
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  EXPECT_EQ(ReadTexture(texture), (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
  // Two pixels of RGBA8 at 4 bytes each.
  EXPECT_EQ(texture->pixelBytes, 8);
}

// A pixel of RGBA32F takes 16 bytes, so 4 x 4 needs 256. The size comes from the dimensions, not
// from the length of the data, and the two surplus bytes are ignored without failing the load.
TEST(TexturePayload, UsesExactlyTheBytesItsSizeNeeds) {
  std::string base64(344, 'A');  // 258 bytes: two more than 4 x 4 RGBA32F needs
  Texture* texture = LoadTexture(R"("width":4,"height":4,"type":"RGBA32F","base64":")" + base64 + "\"");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->pixelBytes, 256);
}

// The data covers only the first of two pixels. That is worth a message but is not an error: the
// texture is still made and its second pixel reads as four zeros.
TEST(TexturePayload, ShortDataIsFilledWithZeros) {
  LogCapture log;
  Texture* texture = LoadTexture(R"("width":2,"height":1,"type":"RGBA8","base64":"AAD//w==")");
  ASSERT_NE(texture, nullptr);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  EXPECT_TRUE(log.Contains("the rest is zero"));
  EXPECT_EQ(ReadTexture(texture), (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 0, 0}));
}

// Mipmaps were made of a texture with no texels, read from before its first
// row (the sanitized build reports it).
TEST(TexturePayload, ASideOfZeroLoadsWithNoLevelsMadeOfNothing) {
  // Each row has one side of zero, in width or height, across four pixel types. The texture object
  // must still be made, with no pixel bytes, although the text does supply some data.
  for (const char* fields : {R"("width":3,"height":0,"type":"RGBA32F","base64":"AAAA")",
                             R"("width":0,"height":2,"type":"RGBA16","base64":"AAAA")",
                             R"("width":2,"height":0,"type":"RGBA16F","base64":"AAAA")",
                             R"("width":0,"height":2,"type":"RGBA32F","base64":"AAAA")",
                             R"("width":3,"height":0,"type":"RGBA8","base64":"AAAA")",
                             R"("width":0,"height":3,"type":"RGBA8","base64":"AAAA")"}) {
    LogCapture log;
    Texture* texture = LoadTexture(fields);
    ASSERT_NE(texture, nullptr) << fields << "\n" << log.All();
    EXPECT_EQ(texture->pixelBytes, 0) << fields;
  }
}

TEST(MeshPayload, ReadsItsCountsAndStride) {
  Mesh* plain = LoadMesh(R"("format":1,"vertexcount":3,"vertices":[0,0,0,1,0,0,0,1,0])");
  ASSERT_NE(plain, nullptr);
  // Format 1 is three floats per vertex here: 3 vertices * 12 bytes.
  EXPECT_EQ(plain->vertexBytes, 36);
  // Without "indices" no index buffer is made, and its name stays 0.
  EXPECT_EQ(plain->indexBuffer, 0u);
  Mesh* textured = LoadMesh(R"("format":3,"vertexcount":2,"vertices":[1,2,3,4,5,6,7,8,9,10,11,12])");
  ASSERT_NE(textured, nullptr);
  EXPECT_EQ(textured->format->stride, 20);
  const float* data = reinterpret_cast<const float*>(textured->vertexData.get());
  // Two vertices of 20 bytes hold 10 floats, so data[9] is the last one used; 11 and 12 have no
  // place.
  EXPECT_EQ(data[9], 10.0f) << "surplus numbers are ignored";
  EXPECT_EQ(textured->vertexBytes, 40);
  // Three of the nine numbers are given. The rest are filled in, as the check of the ninth float
  // shows.
  Mesh* indexed = LoadMesh(R"("format":1,"vertexcount":3,"vertices":[0,0,0],"indexcount":3,"indices":[0,1,2])");
  ASSERT_NE(indexed, nullptr);
  EXPECT_EQ(indexed->indexCount, 3);
  EXPECT_EQ(indexed->indexData, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(reinterpret_cast<const float*>(indexed->vertexData.get())[8], 0.0f) << "missing numbers are zero";
}

struct BadPayload {
  const char* name;
  // The complete node entry. It has to carry id 3 so that LoadNode() finds the node.
  std::string entry;
  const char* error;
};

class MalformedPayload : public ::testing::TestWithParam<BadPayload> {};

// A bad payload does not cost the document its node: the node stays in the graph, only without a
// texture or mesh. One error is allowed even where several things are wrong.
TEST_P(MalformedPayload, LogsOneErrorAndLeavesTheNodeEmpty) {
  LogCapture log;
  Node* node = LoadNode(GetParam().entry);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(log.Errors().size(), 1u) << log.All();
  EXPECT_NE(log.Errors()[0].find(GetParam().error), std::string::npos) << log.Errors()[0];
  // The table holds only Texture and Static Mesh entries, which is what makes the unchecked cast
  // in the other branch valid. A row for another node type would need its own branch.
  if (node->GetType() == NodeType::Texture) {
    EXPECT_EQ(*static_cast<TextureNode*>(node)->GetValue(), nullptr);
  } else {
    EXPECT_EQ(static_cast<MeshNode*>(node)->GetMesh(), nullptr);
  }
  EXPECT_LOADS_ALIKE(DocumentWith(GetParam().entry));
}

// `size` holds the "width" and "height" members as JSON text. The data is always four base64
// characters, at most 3 bytes, so large sizes are never backed by data.
std::string TextureEntry(const std::string& size, const char* type = "RGBA8") {
  return R"({"node":"Texture","id":3,)" + size + R"(,"type":")" + type + R"(","base64":"AAAA"})";
}

std::string MeshEntry(const std::string& fields) { return R"({"node":"Static Mesh","id":3,)" + fields + "}"; }

// The sizes are chosen around integer limits. 32768 x 32768 x 4 bytes is 2^32, which is 0 in 32
// bits; the largest sides at 16 bytes a pixel pass even 64 bits; 16384 x 8192 x 16 is 2^31, one
// more than a signed 32-bit count holds. 16384 x 16384 x 4 is only 2^30 and is refused for another
// reason: a text this short cannot contain that much data. The million vertices are refused though
// their size is modest.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedPayload,
    ::testing::Values(
        BadPayload{"TextureTypeInOtherCase", TextureEntry(R"("width":1,"height":1)", "rgba8"),
                   "[JSONDeserializer::DeserializeTextureNode():172]: Unknown texture type: rgba8"},
        BadPayload{"TextureOf32768Squared", TextureEntry(R"("width":32768,"height":32768)"), "refused"},
        BadPayload{"TextureOf2To30Squared", TextureEntry(R"("width":1073741824,"height":1073741824)"), "refused"},
        BadPayload{"TextureOfTheLargestSides", TextureEntry(R"("width":2147483647,"height":2147483647)", "RGBA32F"),
                   "refused"},
        BadPayload{"TextureNegativeWidth", TextureEntry(R"("width":-4,"height":4)"), "refused"},
        BadPayload{"TextureOverTwoGigabytes", TextureEntry(R"("width":16384,"height":8192)", "RGBA32F"), "refused"},
        BadPayload{"TextureWithoutHeight", R"({"node":"Texture","id":3,"width":1,"type":"RGBA8","base64":""})",
                   "'height'"},
        BadPayload{"TextureWithNumericType", R"({"node":"Texture","id":3,"width":1,"height":1,"type":0,"base64":""})",
                   "'type'"},
        BadPayload{"TextureBeyondTheDocument", TextureEntry(R"("width":16384,"height":16384)"),
                   "more than the document can hold"},
        BadPayload{"MeshNegativeVertexCount", MeshEntry(R"("format":1,"vertexcount":-3,"vertices":[])"),
                   "a count is negative"},
        BadPayload{"MeshIndicesWithoutVertices",
                   MeshEntry(R"("format":1,"vertexcount":0,"vertices":[],"indexcount":3,"indices":[0,1,2])"),
                   "no vertex data"},
        BadPayload{"MeshFormatWithoutAttributes", MeshEntry(R"("format":0,"vertexcount":3,"vertices":[])"),
                   "no vertex data"},
        BadPayload{"MeshPastTwoGigabytes", MeshEntry(R"("format":15,"vertexcount":48806447,"vertices":[])"), "refused"},
        BadPayload{"MeshCountBeyondTheDocument", MeshEntry(R"("format":1,"vertexcount":1000000,"vertices":[])"),
                   "refused"},
        BadPayload{"MeshNegativeIndexCount",
                   MeshEntry(R"("format":1,"vertexcount":1,"vertices":[],"indexcount":-1,"indices":[])"),
                   "a count is negative"},
        BadPayload{"MeshWithoutVertices", MeshEntry(R"("format":1,"vertexcount":1)"), "'vertices'"},
        BadPayload{"MeshIndicesWithoutCount", MeshEntry(R"("format":1,"vertexcount":1,"vertices":[],"indices":[0])"),
                   "'indexcount'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshPayload, OutOfRangeAndMalformedEntriesBecomeZeroWithOneError) {
  LogCapture log;
  // With two vertices the valid indices are 0 and 1, so both 2 and -1 are out of range. Among the
  // vertices "x" is not a number, and the last three numbers are simply absent.
  Mesh* mesh = LoadMesh(R"("format":1,"vertexcount":2,"vertices":[1,"x",3],"indexcount":3,"indices":[1,2,-1])");
  ASSERT_NE(mesh, nullptr);
  // Three entries are bad but only two errors are logged: an array reports once, however many of
  // its entries are wrong.
  EXPECT_EQ(log.Errors().size(), 2u) << log.All();
  // A bad index becomes 0 rather than being removed, so the index count and the grouping into
  // triangles stay as written.
  EXPECT_EQ(mesh->indexData, (std::vector<uint32_t>{1, 0, 0}));
  EXPECT_EQ(reinterpret_cast<const float*>(mesh->vertexData.get())[1], 0.0f);
}

// Payload members in every shape the text may give them, decoded while
// parsing: what the load leaves must not tell that way from reading them
// off the whole tree.
struct PayloadShape {
  const char* name;
  // The whole document text, not just the payload, because some rows are cut off or vary the
  // "nodes" list itself.
  std::string text;
};

class PayloadShapes : public ::testing::TestWithParam<PayloadShape> {};

// No particular result is expected here, only the same one both ways, so a row may be valid,
// partly wrong or no JSON at all.
TEST_P(PayloadShapes, LoadAlikeReadWhileParsingOrFromTheTree) { EXPECT_LOADS_ALIKE(GetParam().text); }

// Three vertices of format 1 use nine numbers; shorter lists are padded and longer ones cut.
// `vertices` is the member text and may carry more members, such as "indices" with "indexcount".
// Anything in `rest` goes before it and must end with a comma.
std::string Mesh3(const std::string& vertices, const std::string& rest = "") {
  return DocumentWith(MeshEntry(R"("format":1,"vertexcount":3,)" + rest + vertices));
}

// Two RGBA8 pixels need 8 bytes. `base64` is the complete member and comes last, so the size is
// already known when the pixels are reached; PixelsBeforeSize covers the other order.
std::string Texture2x1(const std::string& base64, const std::string& rest = "") {
  return DocumentWith(R"({"node":"Texture","id":3,"width":2,"height":1,"type":"RGBA8",)" + rest + base64 + "}");
}

// Numbers of every shape the parser reads: signs, integer parts of up to
// `integerDigits` digits, fractions of up to 25 digits (past what a double
// holds) with runs of leading zeros, exponents of either sign, negative ones
// far past what a float holds. One number the loader leaves to the parser
// leaves it the rest of the array, so a table row keeps to one kind.
std::string AssortedNumbers(int integerDigits) {
  // Seeded by the argument, so the same call always builds the same text. The overflow test
  // further down builds these numbers again.
  std::mt19937 random(static_cast<uint32_t>(integerDigits));
  const auto digits = [&](int count, char from = '0') {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>(from + random() % ('9' - from + 1));
    return out;
  };
  std::string text = R"("vertices":[)";
  constexpr int kNumbers = 3000;
  for (int i = 0; i < kNumbers; ++i) {
    std::string number = random() % 3 ? "" : "-";
    // Three in four have 1 to `integerDigits` digits, the first never zero; the rest are a plain
    // 0. Either way the number has no leading zero, which JSON would refuse.
    number += random() % 4 ? digits(1, '1') + digits(static_cast<int>(random() % integerDigits)) : "0";
    if (random() % 4) {
      // One fraction in three may start with up to 11 extra zeros before its own 1 to 25 digits.
      number += "." + std::string(random() % 3 ? 0 : random() % 12, '0') + digits(static_cast<int>(random() % 25) + 1);
    }
    if (random() % 3 == 0) {
      number += random() % 2 ? "e" : "E";
      const bool negative = random() % 2;
      number += negative ? "-" : random() % 2 ? "+" : "";
      // Negative exponents reach -329, below the smallest double, and give tiny values or zero.
      // Positive ones stop at 39: with 20 integer digits the value stays below 1e59, far from the
      // limit past which the whole text would be refused.
      number += std::to_string(negative ? random() % 330 : random() % 40);
    }
    text += (i ? "," : "") + number;
  }
  // 3000 numbers make 1000 vertices of three floats, so every number generated is used.
  return DocumentWith(MeshEntry(R"("format":1,"vertexcount":)" + std::to_string(kNumbers / 3) + "," + text + "]"));
}

// Rows worth knowing before changing the reader: in MismatchesWithinAndPast the nine numbers
// needed end at 8, so "past" is a mismatch beyond the part used. Indices asks for 8 of 9 entries,
// leaving the oversized last one out. In the overflow rows ten decimals take the exponent
// -2147483639 to -2147483649, below the smallest int. VerticesTwice, PixelsTwice and NodesTwice
// repeat a member, where both ways must settle on the same one. Rows such as TrailingComma and
// EndsInANumber are not valid JSON and must fail alike.
INSTANTIATE_TEST_SUITE_P(
    Table, PayloadShapes,
    ::testing::Values(
        PayloadShape{"Numbers", Mesh3(R"("vertices":[0,1.5,-2,3e2,4,5,6,7,8,9,10])")},
        PayloadShape{"IntegerKinds", Mesh3(R"("vertices":[-1,4294967295,-9007199254740993,18446744073709551615])")},
        PayloadShape{"NumberShapes", Mesh3(R"("vertices":[0.1e1,1E+2,-0,-0.0,0.000001,123456789,-987654321.5,)"
                                           R"(1.00000000000000000000001,9007199254740993.5,0.30000000000000004e-3])")},
        PayloadShape{"FarExponents", Mesh3(R"("vertices":[1e-400,1e-99999999999,5e-324,1.7976931348623157e308,)"
                                           R"(1e308,0e999,1e-0,2e+0,3e00])")},
        PayloadShape{"AssortedNumbers", AssortedNumbers(9)},
        PayloadShape{"AssortedNumbersWithLongIntegerParts", AssortedNumbers(20)},
        PayloadShape{"SpacesAround", Mesh3("\"vertices\": [ \t\n\r1 ,\n 2\t,3\r\n]")},
        PayloadShape{"NumbersAroundOthers", Mesh3(R"("vertices":[1,2,{},3,4,[5],6])")},
        PayloadShape{"IndexShapes",
                     Mesh3(R"("vertices":[1],"indices":[0,-0,1e2,4294967295,123456789,1234567890,7],"indexcount":7)")},
        PayloadShape{"ExponentTooLarge", Mesh3(R"("vertices":[1,2,1e400,4])")},
        PayloadShape{"ExponentsOverflowingTheSumWithTheFraction",
                     Mesh3(R"("vertices":[0.0000000001e-2147483639,-123.4567890123e-2147483630,)"
                           R"(1.00000000000000000000e-0002147483647,5e-99999999999999999999,1])")},
        PayloadShape{"ExponentOverflowingTheSumAfterAnEmptyArray",
                     Mesh3(R"("vertices":[[],0.0000000001e-2147483639,{},-1e-2147483639,2])")},
        PayloadShape{"ExponentOverflowingTheSumAfterAnEmptyArrayOutsidePayloads",
                     DocumentWith(R"({"node":"Float","id":3,"value":1,"editor":[[],0.0000000001e-2147483639,)"
                                  R"({},0.0000000001e-2147483639]})")},
        PayloadShape{"ExponentOverflowingTheSumOutsidePayloads",
                     DocumentWith(R"({"node":"Float","id":3,"value":0.0000000001e-2147483639,)"
                                  R"("position":{"x":1.5,"y":-0.00000000000e-2147483639}})")},
        PayloadShape{"TrailingComma", Mesh3(R"("vertices":[1,2,])")},
        PayloadShape{"MissingComma", Mesh3(R"("vertices":[1,2 3])")},
        PayloadShape{"LeadingZero", Mesh3(R"("vertices":[1,02])")},
        PayloadShape{"IndexLeadingZero", Mesh3(R"("vertices":[1],"indices":[1,00],"indexcount":2)")},
        PayloadShape{"BareMinus", Mesh3(R"("vertices":[1,-])")},
        PayloadShape{"FractionWithoutDigits", Mesh3(R"("vertices":[1,2.])")},
        PayloadShape{"ExponentWithoutDigits", Mesh3(R"("vertices":[1,2e+])")},
        PayloadShape{"EndsAfterAComma", R"({"nodes":[{"node":"Static Mesh","id":3,"vertices":[1,2,)"},
        PayloadShape{"EndsInANumber", R"({"nodes":[{"node":"Static Mesh","id":3,"vertices":[1,2)"},
        PayloadShape{"MismatchesWithinAndPast",
                     Mesh3(R"("vertices":[1,null,true,"2",[3,[4]],{"x":5},6,7,8,9,"past"])")},
        PayloadShape{"PayloadBeforeCounts",
                     DocumentWith(MeshEntry(R"("vertices":[1,2,3,4,5,6,7,8,9],"format":1,"vertexcount":3)"))},
        PayloadShape{"VerticesTwice", Mesh3(R"("vertices":[1,2,3],"vertices":[4,5,6])")},
        PayloadShape{"VerticesNotAnArrayFirst", Mesh3(R"("vertices":"x","vertices":[4,5,6])")},
        PayloadShape{"VerticesAnObject", Mesh3(R"("vertices":{"vertices":[1]})")},
        PayloadShape{"Indices",
                     Mesh3(R"("vertices":[1],"indices":[0,2,1,3,-1,1.0,"0",[0],4294967296],"indexcount":8)")},
        PayloadShape{"IndicesTwice", Mesh3(R"("vertices":[1],"indices":[1],"indexcount":1,"indices":[2])")},
        PayloadShape{"IndicesNotAnArray", Mesh3(R"("vertices":[1],"indices":7,"indexcount":1)")},
        PayloadShape{"PayloadOfAnotherNode",
                     DocumentWith(R"({"node":"Float","id":3,"value":1,"vertices":[1],"base64":"AAAA"})")},
        PayloadShape{"PayloadInsideSlots",
                     DocumentWith(R"({"node":"Float","id":3,"value":1,"slots":{"vertices":[1]}})")},
        PayloadShape{"Pixels", Texture2x1(R"("base64":"AAD///8AAP8=")")},
        PayloadShape{"PixelsShort", Texture2x1(R"("base64":"AAD/")")},
        PayloadShape{"PixelsSurplus", Texture2x1(R"("base64":"AAD///8AAP8AAP8AAP8=")")},
        PayloadShape{"PixelsStopAtABadCharacter", Texture2x1(R"("base64":"AAD/*/8AAP8=")")},
        PayloadShape{"PixelsEscaped", Texture2x1(R"("base64":"AAD///8AAP8=")")},
        PayloadShape{"PixelsEmpty", Texture2x1(R"("base64":"")")},
        PayloadShape{"PixelsTwice", Texture2x1(R"("base64":"AAD///8AAP8=","base64":"//////////8=")")},
        PayloadShape{"PixelsNotAString", Texture2x1(R"("base64":["AAAA"])")},
        PayloadShape{"PixelsBeforeSize",
                     DocumentWith(R"({"node":"Texture","id":3,"base64":"AAD///8AAP8=","width":2,"height":1,)"
                                  R"("type":"RGBA8"})")},
        PayloadShape{"EntryAnArray", R"({"nodes":[{"node":"Document","id":1},["vertices",[1]]]})"},
        PayloadShape{"NodesTwice", R"({"nodes":[{"node":"Document","id":1,"name":"first"}],)"
                                   R"("nodes":[{"node":"Document","id":1,"name":"second"}]})"},
        PayloadShape{"NodesNotAnArrayThenAnArray", R"({"nodes":7,"nodes":[{"node":"Document","id":1}]})"},
        PayloadShape{"EditorDataAlongside", R"({"editor":{"nodes":[{"vertices":[1]}]},"nodes":[)"
                                            R"({"node":"Document","id":1}]})"},
        PayloadShape{"BrokenAfterThePayload", Mesh3(R"("vertices":[1,2,3],)")}),
    [](const auto& info) { return std::string(info.param.name); });

// An exponent that would overflow the parser's arithmetic makes its number
// 0, and the numbers around it read exactly as in a text without it.
TEST(PayloadNumbers, AnOverflowingExponentLeavesEveryOtherNumberAsItWas) {
  // The two lengths match the AssortedNumbers rows of the table.
  for (int digits : {9, 20}) {
    const std::string numbers = AssortedNumbers(digits);
    // Cuts the mesh entry out of the finished document so that it can be put beside a Float node
    // in a new one.
    const std::string mesh = numbers.substr(numbers.find(R"({"node":"Static Mesh")"));
    // The text ends in "]}]}": the first pair closes the vertices and the mesh, the last the node
    // list and the document. Searching from the end removes only the last pair.
    const std::string entries = mesh.substr(0, mesh.rfind("]}"));
    // The two texts compared differ only in this value, so any difference in the descriptions
    // comes from the overflowing exponent.
    const auto withFloat = [&](const char* value) {
      return R"({"nodes":[{"node":"Document","id":1,"slots":{"graphs":[2]}},)"
             R"({"node":"Graph","id":2,"slots":{"nodes":[3,4]}},)" +
             entries + R"(,{"node":"Float","id":4,"value":)" + value + "}]}";
    };
    for (PayloadReading reading : {PayloadReading::kWhileParsing, PayloadReading::kFromTree}) {
      // The tiny number is positive here, so it becomes the same 0 that the plain "0" gives. A
      // negative one would differ in its sign and is checked separately below.
      EXPECT_EQ(DescribeLoad(withFloat("0.0000000001e-2147483639"), reading), DescribeLoad(withFloat("0"), reading))
          << digits;
    }
  }
  Node* node = LoadNode(R"({"node":"Float","id":3,"value":-0.0000000001e-2147483639})");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(*static_cast<FloatNode*>(node)->GetValue(), 0.0f);
  // The comparison with 0.0f above holds for either zero, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(*static_cast<FloatNode*>(node)->GetValue())) << "a value too small keeps its sign";
}

// Each text has a fraction or an exponent, which makes it a double and lets zero keep its sign. A
// bare -0 is read as an integer, and an integer has no negative zero.
TEST(ValuePayload, AMinusZeroIsLoadedWithItsSign) {
  for (const char* value : {"-0.0", "-0e3", "-0.000"}) {
    Node* node = LoadNode(std::string(R"({"node":"Float","id":3,"value":)") + value + "}");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(std::signbit(*static_cast<FloatNode*>(node)->GetValue())) << value;
  }
}

}  // namespace
