/*
 * Draws a quad over a small offscreen target with a pass built from stub sources, and judges the
 * pass by the middle pixel, its program pointer, its uniform bytes and the log. A test makes a
 * pass, sets the parameters of its fragment stub, then draws; applying the pass is what builds or
 * rebuilds the program, so source edits and failures show only at the next draw or apply. The
 * OpenGL state, the resource manager and the switch for keeping the last program are shared
 * between tests, so the fixtures undo what they set up. The closing test checks the thresholds for
 * culling and blending without drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/ValueNode.h"
#include "render/GlobalUniforms.h"
#include "render/Mesh.h"
#include "render/ResourceManager.h"
#include "shaders/Pass.h"
#include "tests/shaders/StubFixture.h"
#include "tests/support/LogCapture.h"

using namespace core;
using namespace render;
using namespace shaders;

namespace {

constexpr int kSize = 8;

// Positions go straight through as clip coordinates, so corners at -1 and 1 reach the edges of the
// target whatever the globals hold.
const char* const kVertex = ":name \"V\"\n:input vec3 aPosition\nSHADER { gl_Position = vec4(aPosition, 1.0); }\n";
const char* const kColorFragment =
    ":name \"F\"\n:param vec4 color\n:param float scale\n:output vec4 GBufferTargetA\n"
    "SHADER { GBufferTargetA = color * scale; }\n";

// Draws a full-target quad with a pass and reads the middle pixel.
class PassTest : public StubFixture {
 protected:
  void SetUp() override {
    StubFixture::SetUp();
    target_ = resourceManager->CreateTexture(kSize, kSize, TextureFormat::RGBA8, nullptr, false, false);
    framebuffer_ = openGLAPI->CreateFrameBuffer(0, target_->name, false);
    quad_ = resourceManager->CreateMesh();
    // Both triangles share the diagonal from corner 1 to corner 2. The pixel read, (4, 4) of 8 by
    // 8, has its centre at 0.125, 0.125 in clip space, inside the second triangle and off that
    // diagonal.
    const float corners[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    const uint32_t indices[] = {0, 1, 2, 2, 1, 3};
    quad_->SetVertexFormat(resourceManager->GetVertexFormat(1), 4);
    quad_->UploadVertices(corners);
    quad_->SetIndexCount(6);
    quad_->UploadIndices(indices);
  }
  // Releases in reverse: the framebuffer goes before the texture attached to it, and the base
  // fixture, set up first, comes last.
  void TearDown() override {
    resourceManager->DeleteMesh(quad_);
    openGLAPI->DeleteFrameBuffer(framebuffer_);
    resourceManager->DeleteTexture(target_);
    StubFixture::TearDown();
  }

  // Clears to opaque black first, so a pass that draws nothing reads back as 0, 0, 0, 255 and not
  // as the previous draw's colour.
  std::vector<uint8_t> Draw(Pass& pass) {
    openGLAPI->BindFrameBuffer(framebuffer_);
    openGLAPI->SetViewport(0, 0, kSize, kSize, 0, 1);
    openGLAPI->Clear(true, true, 0x000000);
    // HasProgram and GetAttributes must come after Apply, which builds the program they report on.
    pass.Apply(globals_);
    if (pass.HasProgram()) quad_->Draw(pass.GetAttributes(), 1, PrimitiveType::Triangles);
    return openGLAPI->ReadPixels(kSize / 2, kSize / 2, 1, 1);
  }

  // Replaces the pass and fragment stub of the previous call. The earlier pass is destroyed, and
  // references to it dangle, unless the test has moved pass_ out first. Parameters have to be set
  // after this call, on the new fragment_.
  Pass& MakePass(const char* fragment) {
    pass_ = std::make_unique<Pass>();
    pass_->renderState.depthTest = false;
    // With 0.5 for faces nothing is culled, and with 1.0 blending is off, so the pixel read is the
    // fragment shader's output alone.
    pass_->faceMode.DefaultNode().SetValue(0.5f);
    pass_->blending.DefaultNode().SetValue(1.0f);
    pass_->vertexShader.Connect(MakeStub(kVertex));
    fragment_ = MakeStub(fragment);
    pass_->fragmentShader.Connect(fragment_);
    return *pass_;
  }

  GlobalUniforms globals_{};
  Texture* target_ = nullptr;
  uint32_t framebuffer_ = 0;
  Mesh* quad_ = nullptr;
  std::unique_ptr<Pass> pass_;
  // Points at the stub MakePass connected last; tests use it to reach parameters and to edit the
  // source.
  StubNode* fragment_ = nullptr;
};

TEST_F(PassTest, ValueChangesReachTheUniformsWithoutARebuild) {
  Pass& pass = MakePass(kColorFragment);
  Vec4Node color;
  color.SetValue({1, 0.5f, 0, 1});
  Param<Vec4Slot>(fragment_, "color").Connect(&color);
  Param<FloatSlot>(fragment_, "scale").DefaultNode().SetValue(1.0f);
  // The target stores 8 bits a channel: 0.5 * 255 = 127.5, which reads back as 128.
  EXPECT_EQ(Draw(pass), (std::vector<uint8_t>{255, 128, 0, 255}));
  const ShaderProgram* program = pass.GetProgram();
  color.SetValue({0, 0, 1, 1});
  EXPECT_EQ(Draw(pass), (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(pass.GetProgram(), program);
}

// Passes built from the same stubs share one program, each drawing with
// its own values; one that changes its stubs leaves the other's alone.
TEST_F(PassTest, PassesOfTheSameStubsShareAProgramAndKeepTheirOwnValues) {
  Pass& red = MakePass(kColorFragment);
  Param<Vec4Slot>(fragment_, "color").DefaultNode().SetValue({1, 0, 0, 1});
  Param<FloatSlot>(fragment_, "scale").DefaultNode().SetValue(1.0f);
  // Moving the pointer keeps the pass at its address, so the reference red stays valid while
  // MakePass fills pass_ again.
  std::unique_ptr<Pass> redPass = std::move(pass_);
  StubNode* redFragment = fragment_;
  // Counted before the first draw because linking happens there; two draws from equal stubs may
  // then add just one.
  const uint64_t linkedBefore = openGLAPI->ProgramsLinked();
  EXPECT_EQ(Draw(red), (std::vector<uint8_t>{255, 0, 0, 255}));
  Pass& blue = MakePass(kColorFragment);
  Param<Vec4Slot>(fragment_, "color").DefaultNode().SetValue({0, 0, 1, 1});
  Param<FloatSlot>(fragment_, "scale").DefaultNode().SetValue(1.0f);
  EXPECT_EQ(Draw(blue), (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(blue.GetProgram(), red.GetProgram());
  EXPECT_EQ(openGLAPI->ProgramsLinked(), linkedBefore + 1);
  EXPECT_EQ(Draw(red), (std::vector<uint8_t>{255, 0, 0, 255})) << "each pass draws with its own values";
  // A trailing comment changes the source text but not the picture, so red needs another program
  // while its colour stays the same.
  redFragment->source.DefaultNode().SetValue(std::string(kColorFragment) + "// edited\n");
  EXPECT_EQ(Draw(red), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_NE(red.GetProgram(), blue.GetProgram());
  EXPECT_EQ(Draw(blue), (std::vector<uint8_t>{0, 0, 255, 255}));
}

// A pass applied again with nothing changed asks OpenGL for nothing: no
// program, uniform upload, texture or sampler unit reaches it a second time.
TEST_F(PassTest, ApplyingAnUnchangedPassAgainMakesNoCall) {
  Pass& pass = MakePass(kColorFragment);
  Param<Vec4Slot>(fragment_, "color").DefaultNode().SetValue({1, 0, 0, 1});
  Param<FloatSlot>(fragment_, "scale").DefaultNode().SetValue(1.0f);
  pass.Apply(globals_);
  // Uses Apply alone, since Draw would add its own binds and clear to the counts. The growing
  // skipped count shows that the second Apply did request state and had it filtered out.
  const OpenGLAPI::StateCalls once = openGLAPI->GetStateCalls();
  pass.Apply(globals_);
  EXPECT_EQ(openGLAPI->GetStateCalls().made, once.made);
  EXPECT_GT(openGLAPI->GetStateCalls().skipped, once.skipped);
}

TEST_F(PassTest, EditingAStubRebuildsTheProgram) {
  Pass& pass = MakePass(kColorFragment);
  Param<Vec4Slot>(fragment_, "color").DefaultNode().SetValue({1, 1, 1, 1});
  Param<FloatSlot>(fragment_, "scale").DefaultNode().SetValue(1.0f);
  Draw(pass);
  const ShaderProgram* program = pass.GetProgram();
  fragment_->source.DefaultNode().SetValue(std::string(kColorFragment) + "// edited\n");
  EXPECT_EQ(Draw(pass), (std::vector<uint8_t>{255, 255, 255, 255})) << "settings survive the edit";
  EXPECT_NE(pass.GetProgram(), program);
}

TEST_F(PassTest, EditingAStubItDependsOnRebuildsTheProgram) {
  Pass& pass = MakePass(kColorFragment);
  StubNode* half = MakeStub(":name \"H\"\n:returns float\nSHADER { return 0.5; }\n");
  // A stub can feed a parameter in place of a value: scale becomes the 0.5 that H returns, giving
  // 128. Only H is edited afterwards, so the rebuild has to be noticed through the connection.
  Param<FloatSlot>(fragment_, "scale").Connect(half);
  Param<Vec4Slot>(fragment_, "color").DefaultNode().SetValue({1, 1, 1, 1});
  EXPECT_EQ(Draw(pass)[0], 128);
  half->source.DefaultNode().SetValue(":name \"H\"\n:returns float\nSHADER { return 1.0; }\n");
  EXPECT_EQ(Draw(pass)[0], 255);
}

TEST_F(PassTest, UniformBlockHoldsGlobalsAndValues) {
  Pass& pass = MakePass(
      ":name \"F\"\n:param float scale\n:global mat4 gWorld\n:output vec4 GBufferTargetA\n"
      "SHADER { GBufferTargetA = vec4(gWorld[0].w * scale); }\n");
  Param<FloatSlot>(fragment_, "scale").DefaultNode().SetValue(0.25f);
  globals_.gWorld = Translation({1, 2, 3});
  // The x translation 1 times the scale 0.25 gives 63.75 of 255, stored as 64.
  EXPECT_EQ(Draw(pass)[0], 64) << "element 3, the x translation, arrives transposed as gWorld[0].w";
  const ShaderProgram* program = pass.GetProgram();
  for (const auto& uniform : program->uniforms) {
    float value;
    std::memcpy(&value, pass.GetUniformData().data() + uniform.offset, sizeof value);
    // The first float of gWorld is 1, on the diagonal of a translation. Any uniform besides gWorld
    // and scale would fail here, as it is expected to hold 0.25.
    EXPECT_EQ(value, uniform.name == "gWorld" ? 1.0f : 0.25f) << uniform.name;
  }
}

TEST_F(PassTest, SamplerWithoutTextureReadsBlack) {
  Pass& pass = MakePass(
      ":name \"F\"\n:param sampler2D t\n:output vec4 GBufferTargetA\n"
      "SHADER { GBufferTargetA = texture(t, vec2(0.5)) + vec4(0, 0, 0, 1); }\n");
  // The shader adds 1 to alpha and the target clamps it, so the result is the same whether the
  // missing texture samples with alpha 0 or 1.
  EXPECT_EQ(Draw(pass), (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST_F(PassTest, StubsWithSamplersAloneBuildAProgramWithoutAUniformBlock) {
  // Green has the same byte in either channel order, so the expected pixel needs no swapping.
  const uint8_t green[] = {0, 255, 0, 255};  // blue, green, red, alpha
  Texture* texture = resourceManager->CreateTexture(1, 1, TextureFormat::RGBA8, green, false, false);
  globals_.gSecondaryTexture = texture;
  LogCapture log;
  Pass& pass = MakePass(
      ":name \"F\"\n:global sampler2D gSecondaryTexture\n:output vec4 GBufferTargetA\n"
      "SHADER { GBufferTargetA = texture(gSecondaryTexture, vec2(0.5)); }\n");
  EXPECT_EQ(Draw(pass), (std::vector<uint8_t>{0, 255, 0, 255})) << log.All();
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  resourceManager->DeleteTexture(texture);
}

TEST_F(PassTest, BrokenStubsLeaveThePassWithoutAProgram) {
  LogCapture log;
  Pass& pass = MakePass(":name \"F\"\n:output vec4 GBufferTargetA\nSHADER { GBufferTargetA = undefinedThing; }\n");
  // This is the clear colour: without a program Draw skips the quad.
  EXPECT_EQ(Draw(pass), (std::vector<uint8_t>{0, 0, 0, 255}));
  EXPECT_FALSE(pass.HasProgram());
  // The bracketed prefix is part of the match, so a change to it in the logging code has to be
  // repeated here.
  EXPECT_TRUE(log.Contains("[Pass::Operate():93]: Missing shader compilation result."));
}

TEST_F(PassTest, CompileErrorsNameTheStubAndItsOwnLine) {
  LogCapture log;
  Pass& pass = MakePass(
      ":name \"F\"\n:param float scale\n:output vec4 GBufferTargetA\n\nSHADER {\n"
      "  vec4 fine = vec4(scale);\n  GBufferTargetA = undefinedThing;\n}\n");
  Draw(pass);
  EXPECT_FALSE(pass.HasProgram());
  EXPECT_TRUE(log.Contains("[CompileAndAttachShader():144]: F:7(")) << log.All();
}

// An edit whose analysis or compile fails, while passes keep their last
// working program: the program goes on drawing with the values it had,
// though the edit took away the parameter nodes it read.
struct BrokenEdit {
  const char* name;
  const char* fragment;
};

// The switch is static and so applies to all passes. TearDown has to turn it off, or later tests
// that expect a broken stub to leave no program would fail.
class PassKeepingItsProgram : public PassTest, public ::testing::WithParamInterface<BrokenEdit> {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    Pass::KeepLastProgramOnFailure(true);
  }
  void TearDown() override {
    Pass::KeepLastProgramOnFailure(false);
    PassTest::TearDown();
  }
};

TEST_P(PassKeepingItsProgram, DrawsOnWithTheValuesItHad) {
  Pass& pass = MakePass(kColorFragment);
  Vec4Node color;
  color.SetValue({1, 0.5f, 0, 1});
  Param<Vec4Slot>(fragment_, "color").Connect(&color);
  Param<FloatSlot>(fragment_, "scale").DefaultNode().SetValue(1.0f);
  const std::vector<uint8_t> before = Draw(pass);
  ASSERT_EQ(before, (std::vector<uint8_t>{255, 128, 0, 255}));
  // Capture starts after the good draw, so the message looked for can only come from the edit.
  LogCapture log;
  fragment_->source.DefaultNode().SetValue(GetParam().fragment);
  EXPECT_EQ(Draw(pass), before);
  EXPECT_TRUE(pass.HasProgram());
  EXPECT_TRUE(log.Contains("keeps its last working program")) << log.All();
  EXPECT_EQ(Draw(pass), before) << "and again, as the next frame draws";
}

// Each source uses a name it no longer declares, or declares a type GLSL lacks (vec5). The names
// become test name suffixes, which googletest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Edits, PassKeepingItsProgram,
    ::testing::Values(BrokenEdit{"ParamRemoved",
                                 ":name \"F\"\n:param vec4 color\n:output vec4 GBufferTargetA\n"
                                 "SHADER { GBufferTargetA = color * scale; }\n"},
                      BrokenEdit{"ParamRetyped",
                                 ":name \"F\"\n:param vec5 color\n:param float scale\n:output vec4 GBufferTargetA\n"
                                 "SHADER { GBufferTargetA = color * scale; }\n"},
                      BrokenEdit{"ParamRenamed",
                                 ":name \"F\"\n:param vec4 colour\n:param float scale\n:output vec4 GBufferTargetA\n"
                                 "SHADER { GBufferTargetA = color * scale; }\n"},
                      BrokenEdit{"AllParamsGone",
                                 ":name \"F\"\n:output vec4 GBufferTargetA\nSHADER { GBufferTargetA = color; }\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds its own Pass because MakePass would connect a vertex stub. Applying it unready must do no
// lasting harm: once the stub is connected, the next Apply builds the program.
TEST_F(PassTest, UnconnectedVertexStubMakesThePassUnready) {
  Pass pass;
  pass.fragmentShader.Connect(MakeStub(kColorFragment));
  EXPECT_FALSE(pass.IsReady());
  pass.Apply(globals_);
  EXPECT_FALSE(pass.HasProgram());
  pass.vertexShader.Connect(MakeStub(kVertex));
  pass.Apply(globals_);
  EXPECT_TRUE(pass.HasProgram());
}

TEST(PassSelection, FaceAndBlendThresholds) {
  struct Case {
    float value;
    int32_t cull;
    int32_t blend;
  };
  // The bounds belong to the lower band: 0.666 still gives None and Additive, and the next float
  // above it gives Back and Off. NaN lands in the lowest band, as it would when every greater-than
  // test fails.
  for (Case c : {Case{1.0f, CullMode::Back, BlendMode::Off}, Case{0.5f, CullMode::None, BlendMode::Additive},
                 Case{0.0f, CullMode::Front, BlendMode::Alpha}, Case{0.666f, CullMode::None, BlendMode::Additive},
                 Case{0.333f, CullMode::Front, BlendMode::Alpha},
                 Case{std::nextafter(0.666f, 1.0f), CullMode::Back, BlendMode::Off},
                 Case{NAN, CullMode::Front, BlendMode::Alpha}}) {
    EXPECT_EQ(Pass::SelectCullMode(c.value), c.cull) << c.value;
    EXPECT_EQ(Pass::SelectBlendMode(c.value), c.blend) << c.value;
  }
}

}  // namespace
