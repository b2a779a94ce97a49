/*
 * Builds vertex and fragment stubs from text, passes them to ShaderBuilder::FromStubs and compares
 * the GLSL, uniform list and sampler list that come back. The fixture installs the global stub
 * library first, because a build needs its "uber" stub, which becomes _func_1 in both stages. Two
 * tests also pass the result to glslangValidator, which the shell must be able to find. Failure
 * tests compare logged messages whole, including the number after the function name, so a change
 * to that number or to the wording breaks them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/ValueNode.h"
#include "render/GlobalUniforms.h"
#include "render/Texture.h"
#include "shaders/ShaderBuilder.h"
#include "tests/shaders/StubFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"

using namespace core;
using namespace render;
using namespace shaders;

namespace {

namespace fs = std::filesystem;

// Used both in the stub's text and in the expected output, which proves that the builder copies a
// body unchanged. The newline at the end keeps the following #undef on a line of its own.
const char* const kVertexBody =
    "SHADER {\n  vTexCoord = aTexCoord;\n  gl_Position = vec4(aPosition, 1.0) * gTransformation;\n}\n";
const char* const kFragmentBody = "SHADER {\n  GBufferTargetA = color * texture(tex, vTexCoord);\n}\n";

// Compiles and links the two texts with glslang, independently of the driver.
::testing::AssertionResult GlslangAccepts(const ShaderSource& source) {
  // The validator picks the stage from the file extension, hence .vert and .frag, and -l makes it
  // link the pair. Linking also catches outputs and inputs that do not match between the stages.
  const fs::path folder = MakeScratchFolder("glslang");
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before the
  // command reads the file.
  std::ofstream(folder / "a.vert") << source.vertexText;
  std::ofstream(folder / "a.frag") << source.fragmentText;
  // The redirection to the log comes before 2>&1, so that error output lands in the log as well.
  // The quotes keep a path with spaces in one piece.
  std::string command = "glslangValidator -l '" + (folder / "a.vert").string() + "' '" + (folder / "a.frag").string() +
                        "' > '" + (folder / "log").string() + "' 2>&1";
  int status = std::system(command.c_str());
  std::ifstream logFile(folder / "log");
  std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  // The log is already in memory here, so the folder can go whether the shaders passed or not.
  fs::remove_all(folder);
  if (status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << log << "\n" << source.vertexText << "\n" << source.fragmentText;
}

class ShaderBuilderTest : public StubFixture {
 protected:
  // It has no :param, so its function takes no arguments and main calls it as _func_2().
  StubNode* WorkedVertex() {
    return MakeStub(std::string(":name \"V\"\n:input vec3 aPosition\n:input vec2 aTexCoord\n:output vec2 vTexCoord\n"
                                ":global mat4 gTransformation\n") +
                    kVertexBody);
  }
  StubNode* WorkedFragment() {
    return MakeStub(std::string(":name \"F\"\n:param vec4 color\n:param sampler2D tex\n:input vec2 vTexCoord\n"
                                ":output vec4 GBufferTargetA\n") +
                    kFragmentBody);
  }

  // The fixture's TearDown clears the stubs while these members still exist, so the connected slot
  // goes before its node. The node is declared after the texture it points to and is therefore
  // destroyed first.
  Texture texture_;
  TextureNode textureNode_;
};

// Pins the whole text of both stages, so a change in spacing, order or numbering fails here. The
// color slot stays unconnected, while tex gets a node that holds a texture.
TEST_F(ShaderBuilderTest, ReproducesTheWorkedExample) {
  StubNode* vertex = WorkedVertex();
  StubNode* fragment = WorkedFragment();
  textureNode_.SetValue(&texture_);
  Param<TextureSlot>(fragment, "tex").Connect(&textureNode_);
  auto source = ShaderBuilder::FromStubs(vertex, fragment);
  ASSERT_TRUE(source);
  // Both stages must declare the same block, although only the vertex stub reads gTransformation
  // and only the fragment stub reads color. A shared layout matches across stages only when the
  // declarations are identical.
  const std::string block =
      "layout(shared) uniform Uniforms {\n  mat4 gTransformation;\n  vec4 _uniform_1;\n};\nuniform sampler2D "
      "_sampler_1;\n";
  // Each body begins with the word SHADER, which a macro turns into a function header. The macro
  // is undefined after each body so that the next function can define it with its own name and
  // parameters.
  EXPECT_EQ(source->vertexText,
            "#version 430 core\n#define VERTEX_SHADER\nin vec3 aPosition;\nin vec2 aTexCoord;\nout vec2 vTexCoord;\n" +
                block +
                "\n#define SHADER void _func_1()\nSHADER {}\n#undef SHADER\n"
                "\n#define SHADER void _func_2()\n" +
                kVertexBody +
                "#undef SHADER\n"
                "\nvoid main() {\n  _func_1();\n  _func_2();\n}\n");
  // A value parameter becomes a function argument, so color arrives as _uniform_1. A sampler is
  // not passed: a macro renames tex to _sampler_1 around the body only. tex_CONNECTED is defined
  // because the connected node holds a texture.
  EXPECT_EQ(source->fragmentText,
            "#version 430 core\n#define FRAGMENT_SHADER\nin vec2 vTexCoord;\nlayout (location = 0) out vec4 "
            "GBufferTargetA;\n" +
                block +
                "#define tex_CONNECTED\n"
                "\n#define SHADER void _func_1()\nSHADER {}\n#undef SHADER\n"
                "\n#define tex _sampler_1\n#define SHADER void _func_2(vec4 color)\n" +
                kFragmentBody +
                "#undef SHADER\n#undef tex\n"
                "\nvoid main() {\n  _func_1();\n  _func_2(_uniform_1);\n}\n");
  ASSERT_EQ(source->uniforms.size(), 2u);
  // A global carries its id and no node. A parameter carries kNotGlobal and the node that supplies
  // its value, here the default node of the unconnected slot.
  EXPECT_EQ(source->uniforms[0].globalId, 5);
  EXPECT_EQ(source->uniforms[0].node, nullptr);
  EXPECT_EQ(source->uniforms[1].globalId, kNotGlobal);
  EXPECT_EQ(source->uniforms[1].node, &Param<Vec4Slot>(fragment, "color").DefaultNode());
  EXPECT_EQ(source->uniforms[1].type, NodeType::Vec4);
  ASSERT_EQ(source->samplers.size(), 1u);
  EXPECT_EQ(source->samplers[0].node, &textureNode_);
  EXPECT_TRUE(GlslangAccepts(*source));
}

TEST_F(ShaderBuilderTest, RicherGraphsShareNamesAndCompile) {
  // A shared float feeds both stages; a vec3 stub result feeds the fragment
  // stub; gTime is read by both stages; the texture holds nothing.
  StubNode* vertex = MakeStub(
      ":name \"V\"\n:param float wobble\n:input vec3 aPosition\n:input vec3 aNormal\n:output vec3 vNormal\n"
      ":global float gTime\n:global mat4 gTransformation\n"
      "SHADER {\n  vNormal = aNormal;\n  gl_Position = vec4(aPosition + aNormal * wobble * gTime, 1.0) * "
      "gTransformation;\n}\n");
  StubNode* shade = MakeStub(
      ":name \"Shade\"\n:returns vec3\n:param float gain\n:input vec3 vNormal\n:global float gTime\n"
      "SHADER { return normalize(vNormal) * gain * gTime; }\n");
  StubNode* fragment = MakeStub(
      ":name \"F\"\n:param vec3 albedo\n:param float gain\n:param sampler2D detail\n:input vec3 vNormal\n"
      ":output vec4 GBufferTargetA\n:output vec4 GBufferTargetE\n:global sampler2DMS gGBufferSourceA\n"
      "SHADER {\n  GBufferTargetA = vec4(albedo * gain, 1.0) + texture(detail, vNormal.xy)"
      " + texelFetch(gGBufferSourceA, ivec2(0), 0);\n  GBufferTargetE = vec4(0.0);\n}\n");
  // One node feeds three slots in three stubs, so it must come out as a single uniform: names
  // belong to nodes, not to slots.
  FloatNode shared;
  Param<FloatSlot>(vertex, "wobble").Connect(&shared);
  Param<FloatSlot>(shade, "gain").Connect(&shared);
  Param<FloatSlot>(fragment, "gain").Connect(&shared);
  Param<Vec3Slot>(fragment, "albedo").Connect(shade);
  auto source = ShaderBuilder::FromStubs(vertex, fragment);
  ASSERT_TRUE(source);
  std::vector<std::string> uniforms;
  for (const auto& u : source->uniforms) uniforms.push_back(u.name);
  // gTime is declared by two stubs and still appears once. The globals keep their own names, and
  // only the shared float gets a generated one.
  EXPECT_EQ(uniforms, (std::vector<std::string>{"gTime", "gTransformation", "_uniform_1"}));
  // A stub that feeds another must be called first and its result kept. With uber as _func_1,
  // Shade is _func_2 and its result _var_2 becomes the albedo argument of _func_3.
  EXPECT_NE(source->fragmentText.find("  vec3 _var_2 = _func_2(_uniform_1);\n  _func_3(_var_2, _uniform_1);\n"),
            std::string::npos)
      << source->fragmentText;
  // Without a texture the _CONNECTED macro is missing, but the sampler is still declared and
  // renamed, so the body's texture() call compiles.
  EXPECT_EQ(source->fragmentText.find("detail_CONNECTED"), std::string::npos);
  EXPECT_NE(source->fragmentText.find("#define detail _sampler_1\n"), std::string::npos);
  // A sampler global is declared on its own under its own name, not as a member of the uniform
  // block.
  EXPECT_NE(source->fragmentText.find("uniform sampler2DMS gGBufferSourceA;\n"), std::string::npos);
  EXPECT_NE(source->fragmentText.find("\nout vec4 GBufferTargetE;\n"), std::string::npos) << "no location past D";
  EXPECT_TRUE(GlslangAccepts(*source));
}

// Stub a reaches the vertex shader only through b's slot x. Equal results from find and rfind mean
// that the declaration occurs once, and different results mean that it occurs at least twice.
TEST_F(ShaderBuilderTest, InputsMergeButOutputsDoNot) {
  StubNode* a =
      MakeStub(":name \"A\"\n:returns float\n:input vec3 aNormal\n:output vec3 vOut\nSHADER { return 1.0; }\n");
  StubNode* b = MakeStub(":name \"B\"\n:param float x\n:input vec3 aNormal\n:output vec3 vOut\nSHADER {}\n");
  Param<FloatSlot>(b, "x").Connect(a);
  StubNode* fragment = MakeStub(":name \"F\"\nSHADER {}\n");
  auto source = ShaderBuilder::FromStubs(b, fragment);
  const std::string& text = source->vertexText;
  EXPECT_EQ(text.find("in vec3 aNormal;"), text.rfind("in vec3 aNormal;"));
  EXPECT_NE(text.find("out vec3 vOut;"), text.rfind("out vec3 vOut;"));
}

// Each null stub has its own message. The fragment stub can fill the vertex place in the second
// call because that call ends at the null check.
TEST_F(ShaderBuilderTest, MissingStubsGiveNoSource) {
  StubNode* fragment = WorkedFragment();
  LogCapture log;
  EXPECT_FALSE(ShaderBuilder::FromStubs(nullptr, fragment));
  EXPECT_FALSE(ShaderBuilder::FromStubs(fragment, nullptr));
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"[ShaderBuilder::FromStubs():8]: vertex stub is nullptr",
                                                    "[ShaderBuilder::FromStubs():12]: fragment stub is nullptr"}));
}

TEST_F(ShaderBuilderTest, FailedBuildsAreCaughtAndLogged) {
  StubNode* vertex = WorkedVertex();
  StubNode* fragment = WorkedFragment();
  // Without a name the analysis is refused and the node has no metadata. The stub is made before
  // any LogCapture exists, so the analyser's own errors stay out of the lists compared below.
  StubNode* unnamed = MakeStub("SHADER {}\n");
  // A mat4 parameter gets no slot, so nothing can supply its value.
  StubNode* withMatrix = MakeStub(":name \"M\"\n:param mat4 m\nSHADER {}\n");
  struct Case {
    StubNode* vertex;
    StubNode* fragment;
    std::vector<std::string> errors;
  };
  const std::string failed = "[ShaderBuilder::ShaderBuilder():71]: Shader source creation failed";
  for (const Case& c : {
           Case{unnamed, fragment, {"[ShaderBuilder::ShaderBuilder():37]: Vertex stub has no metadata."}},
           Case{vertex, unnamed, {"[ShaderBuilder::ShaderBuilder():42]: Fragment stub has no metadata."}},
           Case{vertex, withMatrix, {failed}},
       }) {
    // A new capture for each case keeps the errors of one build out of the next comparison.
    LogCapture log;
    // No empty source: a pass would compile it and blame the compiler.
    EXPECT_FALSE(ShaderBuilder::FromStubs(c.vertex, c.fragment));
    EXPECT_EQ(log.Errors(), c.errors);
  }
  // The build is repeated to look at the whole log. The comparison above found only the final
  // failure among the errors, so this more precise message is not logged as an error.
  LogCapture log;
  ShaderBuilder::FromStubs(vertex, withMatrix);
  EXPECT_TRUE(log.Contains("[ShaderBuilder::TraverseDependencies():129]: Incomplete shader graph."));
}

TEST_F(ShaderBuilderTest, EveryBuildFailsWithoutAnUberStub) {
  StubNode* vertex = WorkedVertex();
  StubNode* fragment = WorkedFragment();
  // The empty library must be stored in the global again, because TearDown deletes whatever the
  // pointer holds.
  delete stubLibrary;
  stubLibrary = new StubLibrary();
  LogCapture log;
  EXPECT_FALSE(ShaderBuilder::FromStubs(vertex, fragment));
  EXPECT_TRUE(log.Contains("Shader source creation failed"));
}

TEST(ShaderBuilder, TypeNames) {
  // With both flags set the multisample name wins over the shadow name, and with only the last
  // flag set the result is the shadow sampler.
  EXPECT_EQ(ShaderBuilder::GetTypeString(NodeType::Texture, true, true), "sampler2DMS");
  EXPECT_EQ(ShaderBuilder::GetTypeString(NodeType::Texture, false, true), "sampler2DShadow");
  EXPECT_EQ(ShaderBuilder::GetTypeString(NodeType::UInt, false, false), "uint");
  LogCapture log;
  // A type with no GLSL name gives a placeholder and a logged error rather than an exception.
  EXPECT_EQ(ShaderBuilder::GetTypeString(NodeType::String, false, false), "UNKNOWN_TYPE");
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"[ShaderBuilder::GetTypeString():435]: Unhandled type: 6"});
}

}  // namespace
