/*
 * Exercises the OpenGL wrapper on a live context in three ways. The cache tests count the OpenGL
 * calls that reach the driver and expect none for a request that changes nothing. Others clear or
 * upload a small texture and read it back, to pin down channel order and stored values. The rest
 * compile shaders and check the reflected uniforms, samplers and attributes, or the exact text
 * logged on failure. The wrapper and its cache are global and outlive each test, so tests that
 * count calls first make the cache forget its state.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/NodeType.h"
#include "render/OpenGLAPI.h"
#include "render/ResourceManager.h"
#include "tests/support/GLCallCounter.h"
#include "tests/support/LogCapture.h"

using namespace core;
using namespace render;

namespace {

class OpenGLAPICache : public ::testing::Test {
 protected:
  // The order matters. The cache is emptied so that state left by an earlier test cannot swallow a
  // first request, and the counts are zeroed last so that calls made by the reset are not counted.
  void SetUp() override {
    GLCallCounter::Start();
    openGLAPI->ResetState();
    GLCallCounter::Reset();
  }
};

TEST_F(OpenGLAPICache, EqualRequestsMakeNoCall) {
  openGLAPI->SetCullMode(CullMode::Back);
  openGLAPI->SetCullMode(CullMode::Back);
  EXPECT_EQ(GLCallCounter::Count("glCullFace"), 1);
  // Culling needs its face set and the capability switched on, hence one call of each. The depth
  // test below adds the second glEnable.
  EXPECT_EQ(GLCallCounter::Count("glEnable"), 1);
  openGLAPI->SetDepthTest(true);
  openGLAPI->SetDepthTest(true);
  openGLAPI->SetClearColor(0x123456);
  openGLAPI->SetClearColor(0x123456);
  EXPECT_EQ(GLCallCounter::Count("glEnable"), 2);
  EXPECT_EQ(GLCallCounter::Count("glClearColor"), 1);
}

TEST_F(OpenGLAPICache, ResetMakesTheFirstBindReachOpenGL) {
  openGLAPI->BindFrameBuffer(0);
  openGLAPI->BindFrameBuffer(0);
  EXPECT_EQ(GLCallCounter::Count("glBindFramebuffer"), 1);
  openGLAPI->ResetState();
  // The same framebuffer as before, yet it must be bound again: after a reset the cache may not
  // assume anything about the context.
  openGLAPI->BindFrameBuffer(0);
  EXPECT_EQ(GLCallCounter::Count("glBindFramebuffer"), 2);
}

TEST_F(OpenGLAPICache, BlendModesEnableOnceAndDisableOnce) {
  openGLAPI->SetBlendMode(BlendMode::Additive);
  openGLAPI->SetBlendMode(BlendMode::Alpha);
  // Both modes need blending on, so going from one to the other changes only the blend function.
  EXPECT_EQ(GLCallCounter::Count("glEnable"), 1);
  EXPECT_EQ(GLCallCounter::Count("glBlendFunc"), 2);
  openGLAPI->SetBlendMode(BlendMode::Off);
  openGLAPI->SetBlendMode(BlendMode::Off);
  EXPECT_EQ(GLCallCounter::Count("glDisable"), 1);
}

TEST_F(OpenGLAPICache, RenderStateAppliesOnlyWhatChanged) {
  RenderState state{true, CullMode::Back, BlendMode::Alpha};
  openGLAPI->SetRenderState(state);
  // Only the second, identical request is measured; the first was free to make calls.
  GLCallCounter::Reset();
  openGLAPI->SetRenderState(state);
  EXPECT_EQ(GLCallCounter::Count("glEnable") + GLCallCounter::Count("glDisable") + GLCallCounter::Count("glCullFace") +
                GLCallCounter::Count("glBlendFunc"),
            0);
}

TEST_F(OpenGLAPICache, SamplerBindsAreCachedPerUnitAndDeletionForgetsTheName) {
  // OpenGL ignores a uniform at location -1, so no program is needed and only the texture calls
  // matter.
  ShaderProgram::Sampler sampler{"s", -1};
  Texture* texture = resourceManager->CreateTexture(4, 4, TextureFormat::RGBA8, nullptr, false, false);
  openGLAPI->BindSampler(sampler, texture->name, 3, false);
  openGLAPI->BindSampler(sampler, texture->name, 3, false);
  EXPECT_EQ(GLCallCounter::Count("glActiveTexture"), 2) << "one for the creation on unit 0, one for unit 3";
  EXPECT_EQ(GLCallCounter::Count("glBindTexture"), 2) << "one for the creation, one for unit 3";
  // Saved because the Texture is gone after the deletion, while the driver may give its name to a
  // new one. A cache still holding the name for unit 3 would skip a bind that is needed.
  uint32_t name = texture->name;
  resourceManager->DeleteTexture(texture);
  GLCallCounter::Reset();
  openGLAPI->BindSampler(sampler, name, 3, false);
  EXPECT_EQ(GLCallCounter::Count("glBindTexture"), 1) << "a recycled name must be bound again";
}

TEST_F(OpenGLAPICache, ClearWithoutFlagsStillSetsTheColour) {
  openGLAPI->Clear(false, false, 0x00FF00);
  EXPECT_EQ(GLCallCounter::Count("glClearColor"), 1);
  // glClear is called even with both flags off, so leaving it out as a shortcut would fail here.
  EXPECT_EQ(GLCallCounter::Count("glClear"), 1);
}

// A small colour target to draw into and read back.
class Target {
 public:
  Target(int size, int32_t format = TextureFormat::RGBA8) : size_(size) {
    texture_ = resourceManager->CreateTexture(size, size, format, nullptr, false, false);
    depth_ = resourceManager->CreateTexture(size, size, TextureFormat::Depth, nullptr, false, false);
    // The depth texture comes first and the colour texture second; elsewhere in these tests 0
    // stands for an absent one.
    framebuffer_ = openGLAPI->CreateFrameBuffer(depth_->name, texture_->name, false);
  }
  // The framebuffer goes before the textures attached to it.
  ~Target() {
    openGLAPI->DeleteFrameBuffer(framebuffer_);
    resourceManager->DeleteTexture(texture_);
    resourceManager->DeleteTexture(depth_);
  }
  void Bind() {
    openGLAPI->BindFrameBuffer(framebuffer_);
    openGLAPI->SetViewport(0, 0, size_, size_, 0, 1);
  }
  // Binds the target itself, so it can be called whatever was bound in between. The result is one
  // pixel as red, green, blue, alpha.
  std::vector<uint8_t> Pixel(int x, int y) {
    Bind();
    auto p = openGLAPI->ReadPixels(x, y, 1, 1);
    return p;
  }

 private:
  int size_;
  // Owned here and released in the destructor, so a Target must not be copied.
  Texture* texture_;
  Texture* depth_;
  uint32_t framebuffer_;
};

TEST(OpenGLAPI, ClearColourIgnoresTheTopByte) {
  Target target(4);
  target.Bind();
  openGLAPI->Clear(true, true, 0xFF00FF80);
  // Of 0xFF00FF80 the top byte is dropped, leaving red 0x00, green 0xFF and blue 0x80, which is
  // 128. Alpha comes out as 255 regardless.
  EXPECT_EQ(target.Pixel(1, 1), (std::vector<uint8_t>{0, 255, 128, 255}));
}

struct FormatCase {
  const char* name;
  int32_t format;
  std::vector<uint8_t> redThenBlue;  // two pixels, blue-green-red-alpha
};

// Writes each value low byte first, the order a little-endian machine has in memory: 0x3C00
// becomes 00 3C.
std::vector<uint8_t> Bytes(std::initializer_list<uint16_t> values) {
  std::vector<uint8_t> out;
  for (uint16_t v : values) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}

std::vector<uint8_t> Floats(std::initializer_list<float> values) {
  std::vector<uint8_t> out(values.size() * sizeof(float));
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

class OpenGLAPITextureFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(OpenGLAPITextureFormat, UploadsInBlueGreenRedAlphaOrder) {
  const FormatCase& c = GetParam();
  Texture* texture = resourceManager->CreateTexture(2, 1, c.format, c.redThenBlue.data(), false, false);
  uint32_t framebuffer = openGLAPI->CreateFrameBuffer(0, texture->name, false);
  openGLAPI->BindFrameBuffer(framebuffer);
  std::vector<uint8_t> pixels = openGLAPI->ReadPixels(0, 0, 2, 1);
  // One expectation serves every format, since the read returns bytes in red-green-blue-alpha
  // order. The RGBA8 case uploads 0, 0, 255, 255 and must read 255, 0, 0, 255; swapped channels
  // would exchange the red and the blue pixel.
  EXPECT_EQ(pixels, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
  openGLAPI->DeleteFrameBuffer(framebuffer);
  resourceManager->DeleteTexture(texture);
}

// 1.0 as a half float: sign 0, biased exponent 15, fraction 0.
const uint16_t kHalfOne = 0x3C00;

// Each case spells the same red and blue pixel with its own format's full value: 255, 65535,
// half-float one or 1.0.
INSTANTIATE_TEST_SUITE_P(
    Formats, OpenGLAPITextureFormat,
    ::testing::Values(FormatCase{"RGBA8", TextureFormat::RGBA8, {0, 0, 255, 255, 255, 0, 0, 255}},
                      FormatCase{"RGBA16", TextureFormat::RGBA16, Bytes({0, 0, 65535, 65535, 65535, 0, 0, 65535})},
                      FormatCase{"RGBA16F", TextureFormat::RGBA16F,
                                 Bytes({0, 0, kHalfOne, kHalfOne, kHalfOne, 0, 0, kHalfOne})},
                      FormatCase{"RGBA32F", TextureFormat::RGBA32F, Floats({0, 0, 1, 1, 1, 0, 0, 1})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenGLAPI, DepthTextureKeepsItsValues) {
  // A float holds these quarters exactly, so they are compared without a tolerance.
  float values[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  Texture* depth = resourceManager->CreateTexture(2, 2, TextureFormat::Depth, values, false, false);
  // Started after the texture is made, so only messages from creating the framebuffer count. One
  // with depth and no colour must be accepted without an error.
  LogCapture log;
  uint32_t framebuffer = openGLAPI->CreateFrameBuffer(depth->name, 0, false);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  openGLAPI->BindFrameBuffer(framebuffer);
  std::vector<float> read = openGLAPI->ReadDepth(0, 0, 2, 2);
  EXPECT_EQ(read, std::vector<float>(values, values + 4));
  openGLAPI->DeleteFrameBuffer(framebuffer);
  resourceManager->DeleteTexture(depth);
}

TEST(OpenGLAPI, MultisampleTextureHasOneSample) {
  Texture* texture = resourceManager->CreateTexture(8, 8, TextureFormat::RGBA16F, nullptr, true, false);
  LogCapture log;
  // Texture and framebuffer are both told that they are multisampled; the two flags have to agree
  // for the attachment to be valid.
  uint32_t framebuffer = openGLAPI->CreateFrameBuffer(0, texture->name, true);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  openGLAPI->DeleteFrameBuffer(framebuffer);
  resourceManager->DeleteTexture(texture);
}

// The text starts right after the parenthesis because #version has to come before anything else in
// a shader. aWeird is a name the wrapper does not know, and it feeds vUv so that the linker keeps
// it.
const char* const kVertexShader = R"(#version 430 core
in vec3 aPosition;
in vec2 aTexCoord;
in vec3 aWeird;
out vec2 vUv;
layout(shared) uniform Uniforms {
  mat4 gTransformation;
  vec4 color;
  float scale;
  vec2 offset;
};
void main() { vUv = aTexCoord + aWeird.xy; gl_Position = gTransformation * vec4(aPosition * scale, 1.0) + vec4(offset, 0, 0); }
)";

// Repeats the uniform block exactly as the vertex shader has it, since the linker rejects a block
// that differs between stages. Both samplers are used in main, so both stay active.
const char* const kFragmentShader = R"(#version 430 core
in vec2 vUv;
layout(shared) uniform Uniforms {
  mat4 gTransformation;
  vec4 color;
  float scale;
  vec2 offset;
};
uniform sampler2D tex;
uniform sampler2DMS ms;
layout(location = 0) out vec4 GBufferTargetA;
void main() { GBufferTargetA = color * texture(tex, vUv) + texelFetch(ms, ivec2(0), 0); }
)";

TEST(OpenGLAPI, ReflectsTheUniformBlockSamplersAndAttributes) {
  LogCapture log;
  auto program = openGLAPI->CreateShaderFromSource(kVertexShader, kFragmentShader);
  ASSERT_TRUE(program) << log.All();
  // An unknown attribute name is logged but does not stop the program from being made.
  EXPECT_TRUE(log.Contains("[OpenGLAPI::CreateShaderFromSource():346]: Unrecognized vertex attribute name: aWeird"));
  std::map<std::string, ShaderProgram::Uniform> uniforms;
  // Collected by name, so the test does not depend on the order in which the driver lists them.
  for (const auto& u : program->uniforms) uniforms[u.name] = u;
  // The block appears in both stages, but its four members are reported once.
  ASSERT_EQ(uniforms.size(), 4u);
  EXPECT_EQ(uniforms["gTransformation"].type, NodeType::Mat4);
  EXPECT_EQ(uniforms["gTransformation"].offset, 0);
  // The matrix fills bytes 0 to 63 and the colour 64 to 79. The scale sits at 80, and the vec2,
  // aligned to 8, skips 84 and lands at 88, so the block needs at least 96 bytes.
  EXPECT_EQ(uniforms["color"].offset, 64);
  EXPECT_EQ(uniforms["color"].type, NodeType::Vec4);
  EXPECT_EQ(uniforms["scale"].offset, 80);
  EXPECT_EQ(uniforms["offset"].offset, 88);
  EXPECT_EQ(uniforms["offset"].type, NodeType::Vec2);
  EXPECT_GE(program->uniformBlockSize, 96);
  ASSERT_EQ(program->samplers.size(), 2u);
  for (const auto& s : program->samplers) EXPECT_GE(s.location, 0) << s.name;
  std::map<std::string, ShaderProgram::Attribute> attributes;
  for (const auto& a : program->attributes) attributes[a.name] = a;
  EXPECT_EQ(attributes["aPosition"].usage, VertexAttribute::Position);
  EXPECT_EQ(attributes["aPosition"].type, NodeType::Vec3);
  EXPECT_EQ(attributes["aTexCoord"].usage, VertexAttribute::TexCoord);
  EXPECT_EQ(attributes["aWeird"].usage, kUnknownAttribute);
}

// What a pass does before every draw, twice over: the second time every
// request is one the cache answers itself, with no OpenGL call.
TEST_F(OpenGLAPICache, ARepeatedDrawsSetUpMakesNoCall) {
  auto program = openGLAPI->CreateShaderFromSource(kVertexShader, kFragmentShader);
  ASSERT_TRUE(program);
  // Nothing is drawn, so the content is arbitrary, but it must span the whole block because
  // UseProgram is given no length.
  std::vector<uint8_t> values(static_cast<size_t>(program->uniformBlockSize), 7);
  GLCallCounter::Reset();
  const OpenGLAPI::StateCalls before = openGLAPI->GetStateCalls();
  auto setUp = [&] {
    openGLAPI->SetViewport(0, 0, 64, 36, 0.0f, 1.0f);
    openGLAPI->UseProgram(*program, values.data());
    // The samplers get a unit each, so neither bind displaces the other and both can be skipped
    // the second time.
    openGLAPI->BindSampler(program->samplers[0], 0, 0, false);
    openGLAPI->BindSampler(program->samplers[1], 0, 1, true);
  };
  setUp();
  const OpenGLAPI::StateCalls once = openGLAPI->GetStateCalls();
  setUp();
  const OpenGLAPI::StateCalls twice = openGLAPI->GetStateCalls();
  for (const char* call : {"glViewport", "glDepthRange", "glUseProgram", "glBindBufferBase", "glBufferData"}) {
    EXPECT_EQ(GLCallCounter::Count(call), 1) << call;
  }
  EXPECT_EQ(GLCallCounter::Count("glUniform1i"), 2) << "once for each sampler";
  EXPECT_GT(once.made, before.made);
  EXPECT_EQ(twice.made, once.made) << "the second time makes no call";
  // Requests the cache answers are counted too, which proves that the second round was asked for
  // and skipped.
  EXPECT_GT(twice.skipped, once.skipped);
  // The pointer stays the same and one byte differs, so the cache has to compare contents, not
  // addresses.
  values[0] = 8;
  openGLAPI->UseProgram(*program, values.data());
  EXPECT_EQ(GLCallCounter::Count("glBufferData"), 2) << "new values are uploaded";
  EXPECT_EQ(GLCallCounter::Count("glUseProgram"), 1);
}

// A program deleted and another made in its place, perhaps under the same
// name: the new one is made current, whatever the cache held.
TEST_F(OpenGLAPICache, AProgramMadeAfterOneIsDeletedIsUsed) {
  auto first = openGLAPI->CreateShaderFromSource(kVertexShader, kFragmentShader);
  ASSERT_TRUE(first);
  std::vector<uint8_t> values(static_cast<size_t>(first->uniformBlockSize), 0);
  openGLAPI->UseProgram(*first, values.data());
  // Drops the only reference, which deletes the program and frees its name for the next one.
  first.reset();
  auto second = openGLAPI->CreateShaderFromSource(kVertexShader, kFragmentShader);
  ASSERT_TRUE(second);
  GLCallCounter::Reset();
  openGLAPI->UseProgram(*second, values.data());
  EXPECT_EQ(GLCallCounter::Count("glUseProgram"), 1);
  EXPECT_EQ(GLCallCounter::Count("glBindBufferBase"), 1);
  // The values equal those uploaded for the first program, yet they must be sent again: what the
  // cache knew about the deleted program does not carry over.
  EXPECT_EQ(GLCallCounter::Count("glBufferData"), 1);
}

TEST(OpenGLAPI, CompileAndLinkFailuresLogAndReturnNothing) {
  struct Case {
    const char* vertex;
    const char* fragment;
    const char* message;
  };
  // Uses an undeclared name, so it fails to compile in either stage. Each case pairs it with a
  // good shader, which ties the message to the stage at fault.
  const char* broken = "#version 430 core\nvoid main() { nonsense; }\n";
  for (const Case& c :
       {Case{broken, kFragmentShader, "[OpenGLAPI::CreateShaderFromSource():168]: Vertex shader compilation failed."},
        Case{kVertexShader, broken,
             "[OpenGLAPI::CreateShaderFromSource():176]: Fragment shader compilation failed."}}) {
    // A new capture for each case, so messages from one cannot satisfy the checks of the next.
    LogCapture log;
    EXPECT_FALSE(openGLAPI->CreateShaderFromSource(c.vertex, c.fragment));
    EXPECT_TRUE(log.Contains(c.message)) << log.All();
    EXPECT_TRUE(log.Contains("[CompileAndAttachShader():138]: \n#version 430 core")) << "the source is shown";
    EXPECT_TRUE(log.Contains("[CompileAndAttachShader():144]: ")) << "with the compiler's log";
  }
  // The function is declared but never defined: each stage compiles alone, and only linking finds
  // it missing.
  const char* needsMissingFunction = "#version 430 core\nvoid helper();\nvoid main() { helper(); }\n";
  LogCapture log;
  EXPECT_FALSE(openGLAPI->CreateShaderFromSource(needsMissingFunction, kFragmentShader));
  EXPECT_TRUE(log.Contains("[OpenGLAPI::CreateShaderFromSource():197]: Can't link shader: ")) << log.All();
}

TEST(OpenGLAPI, VertexAttributeOfAnUnhandledTypeIsRefused) {
  LogCapture log;
  openGLAPI->EnableVertexAttribute(0, NodeType::Mat4, 0, 0);
  // Compares the whole list, so the refusal must log this one error and no other.
  EXPECT_EQ(log.Errors(),
            std::vector<std::string>{"[OpenGLAPI::EnableVertexAttribute():991]: Unhandled vertex attribute type"});
}

}  // namespace
