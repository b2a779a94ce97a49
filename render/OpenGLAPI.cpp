// The device layer itself: the version it needs, the limits it found, and
// the cache every state it mirrors goes through. Resources are made in
// OpenGLResources.cpp, programs in ShaderCompiler.cpp.
#include "render/OpenGLAPI.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "core/Logger.h"
#include "core/NodeType.h"

using namespace core;

namespace render {

OpenGLAPI* openGLAPI = nullptr;

namespace {

constexpr GLuint kUniformBlockBinding = 0;

// The floats of a vertex attribute of the type; 0 for a type no vertex holds.
GLint ComponentCount(int32_t type) {
  switch (type) {
    case NodeType::Float: return 1;
    case NodeType::Vec2: return 2;
    case NodeType::Vec3: return 3;
    case NodeType::Vec4: return 4;
    default: return 0;
  }
}

GLenum PrimitiveMode(int32_t primitive) {
  switch (primitive) {
    case PrimitiveType::Triangles: return GL_TRIANGLES;
    case PrimitiveType::Lines: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    default: return GL_POINTS;
  }
}

struct VersionFlag {
  const char* text;
  const GLboolean* flag;
};

// Logs the newest version GLEW found and returns whether 4.3 is there. glGetProgramResourceiv,
// which the uniform reflection calls, entered core OpenGL in 4.3.
bool ReportVersion() {
  const VersionFlag versions[] = {
      {"1.1", &__GLEW_VERSION_1_1}, {"1.2", &__GLEW_VERSION_1_2}, {"1.2.1", &__GLEW_VERSION_1_2_1},
      {"1.3", &__GLEW_VERSION_1_3}, {"1.4", &__GLEW_VERSION_1_4}, {"1.5", &__GLEW_VERSION_1_5},
      {"2.0", &__GLEW_VERSION_2_0}, {"2.1", &__GLEW_VERSION_2_1}, {"3.0", &__GLEW_VERSION_3_0},
      {"3.1", &__GLEW_VERSION_3_1}, {"3.2", &__GLEW_VERSION_3_2}, {"3.3", &__GLEW_VERSION_3_3},
      {"4.0", &__GLEW_VERSION_4_0}, {"4.1", &__GLEW_VERSION_4_1}, {"4.2", &__GLEW_VERSION_4_2},
      {"4.3", &__GLEW_VERSION_4_3}, {"4.4", &__GLEW_VERSION_4_4}, {"4.5", &__GLEW_VERSION_4_5},
  };
  const char* found = nullptr;
  // The table runs from oldest to newest and the loop does not stop at a match, so the last set
  // flag wins: with 1.1 to 4.3 set, found ends as "4.3".
  for (const VersionFlag& version : versions) {
    if (*version.flag) found = version.text;
  }
  if (found) {
    std::wstring text(found, found + std::char_traits<char>::length(found));
    Logger::PrintW(LogLevel::Info, L"[OpenGLAPI::OpenGLAPI():75]: ", L"OpenGL version %s found.", text.c_str());
  } else {
    Logger::PrintW(LogLevel::Error, L"[OpenGLAPI::OpenGLAPI():74]: ", L"OpenGL not found at all.");
  }
  if (!GLEW_VERSION_4_3) {
    Logger::PrintW(LogLevel::Error, L"[OpenGLAPI::OpenGLAPI():78]: ", L"Sorry, OpenGL 4.3 needed at least.");
    return false;
  }
  return true;
}

// A GLEW built for GLX loads the context's entry points first and then
// looks for a GLX display, for GLX extensions the player never uses; a
// context made without a display (through EGL) has none, and GLEW says so
// after it has loaded everything else. That result is taken only where the
// version flags were set and the entry points are there.
bool EntryPointsLoaded(GLenum glewResult) {
  if (glewResult == GLEW_OK) return true;
#ifdef GLEW_ERROR_NO_GLX_DISPLAY
  if (glewResult == GLEW_ERROR_NO_GLX_DISPLAY) {
    // GLEW exposes these functions as pointers, so naming them in the condition tests that each
    // was loaded.
    return GLEW_VERSION_1_1 && glGenFramebuffers && glCreateShader && glBindBufferRange && glDrawElementsInstanced &&
           glTexStorage2DMultisample && glBlitFramebuffer;
  }
#endif
  return false;
}

}  // namespace

OpenGLAPI::OpenGLAPI() {
  std::fill(std::begin(texture2D), std::end(texture2D), kUnknownName);
  std::fill(std::begin(texture2DMultisample), std::end(texture2DMultisample), kUnknownName);
  if (!EntryPointsLoaded(glewInit())) {
    // Without entry points there is no state to set.
    Logger::PrintW(LogLevel::Error, L"[OpenGLAPI::OpenGLAPI():66]: ", L"Cannot initialize OpenGL.");
    return;
  }
  usable = ReportVersion();
  glEnable(GL_MULTISAMPLE);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
  GLint renderbufferSide = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSide);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  maxRenderSide = std::min({maxTextureSize, renderbufferSide, viewport[0], viewport[1]});
  GLint colorSamples = 1, depthSamples = 1;
  glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &colorSamples);
  glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &depthSamples);
  maxSamples = std::max(1, std::min(colorSamples, depthSamples));
  // Mesa's software rasterizers filter anisotropically at a cost of many
  // seconds per frame; there trilinear filtering alone keeps the picture moving.
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"))) {
    anisotropicFiltering = false;
    Logger::Print(LogLevel::Info, LOG_PREFIX(L"OpenGLAPI::OpenGLAPI"),
                  "Software renderer (%s): textures are filtered without anisotropy.", renderer);
  }
  ResetState();
}

void OpenGLAPI::ResetState() {
  // Pre-set values differ from the requests so each setter reaches OpenGL.
  cullMode = CullMode::Back;
  SetCullMode(CullMode::None);
  blendMode = BlendMode::Additive;
  blendEnabled = true;
  SetBlendMode(BlendMode::Off);
  depthTest = true;
  SetDepthTest(false);
  clearColor = 1;
  SetClearColor(0);
  glDepthMask(GL_TRUE);
  activeUnit = readFramebuffer = drawFramebuffer = kUnknownName;
  arrayBuffer = elementBuffer = kUnknownName;
  currentProgram = uniformBlockBuffer = kUnknownName;
  viewport = {-1, -1, -1, -1};
  depthRange = {-1.0f, -1.0f};
  for (int32_t location = 0; location < kVertexAttributeLocations; ++location) {
    glDisableVertexAttribArray(static_cast<GLuint>(location));
  }
  enabledAttributes = 0;
  std::fill(std::begin(texture2D), std::end(texture2D), kUnknownName);
  std::fill(std::begin(texture2DMultisample), std::end(texture2DMultisample), kUnknownName);
}

void OpenGLAPI::SetDepthTest(bool enabled) {
  SetIfChanged(depthTest, enabled, [](bool on) { on ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST); });
}

void OpenGLAPI::SetCullMode(int32_t mode) {
  SetIfChanged(cullMode, mode, [](int32_t to) {
    switch (to) {
      case CullMode::Front:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
      case CullMode::Back:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
      case CullMode::None: glDisable(GL_CULL_FACE); break;
      default: break;
    }
  });
}

void OpenGLAPI::SetBlendMode(int32_t mode) {
  SetIfChanged(blendMode, mode, [this](int32_t to) {
    const bool blend = to == BlendMode::Additive || to == BlendMode::Alpha;
    if (to != BlendMode::Off && !blend) return;
    SetIfChanged(blendEnabled, blend, [](bool on) { on ? glEnable(GL_BLEND) : glDisable(GL_BLEND); });
    if (to == BlendMode::Additive) glBlendFunc(GL_ONE, GL_ONE);
    if (to == BlendMode::Alpha) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  });
}

void OpenGLAPI::SetClearColor(uint32_t color) {
  SetIfChanged(clearColor, color, [](uint32_t c) {
    glClearColor(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, 1.0f);
  });
}

void OpenGLAPI::SetRenderState(const RenderState& state) {
  SetDepthTest(state.depthTest);
  SetCullMode(state.cullMode);
  SetBlendMode(state.blendMode);
}

// The colour is set even when only depth is cleared, so a later ClearBuffers uses it.
void OpenGLAPI::Clear(bool color, bool depth, uint32_t c) {
  SetClearColor(c);
  ClearBuffers(color, depth);
}

// Acts on the bound draw framebuffer with the clear colour last set.
void OpenGLAPI::ClearBuffers(bool color, bool depth) {
  glClear((color ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0));
}

// GL_FRAMEBUFFER names the read and the draw target at once, so both records
// follow it; a bind is skipped only when both already hold the name.
void OpenGLAPI::BindFrameBuffer(uint32_t f) {
  const std::pair<uint32_t, uint32_t> both = {f, f};
  std::pair<uint32_t, uint32_t> records = {readFramebuffer, drawFramebuffer};
  SetIfChanged(records, both, [](std::pair<uint32_t, uint32_t> to) { glBindFramebuffer(GL_FRAMEBUFFER, to.first); });
  readFramebuffer = records.first;
  drawFramebuffer = records.second;
}

void OpenGLAPI::BindReadFrameBuffer(uint32_t f) {
  SetIfChanged(readFramebuffer, f, [](GLuint name) { glBindFramebuffer(GL_READ_FRAMEBUFFER, name); });
}

void OpenGLAPI::BindDrawFrameBuffer(uint32_t f) {
  SetIfChanged(drawFramebuffer, f, [](GLuint name) { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, name); });
}

// Leaves source and destination bound as read and draw targets; a following BindFrameBuffer
// compares both records and binds again where needed. OpenGL accepts GL_LINEAR for a blit only
// when depth and stencil are left out of the mask.
void OpenGLAPI::BlitFrameBuffer(uint32_t source, uint32_t destination, int32_t sx0, int32_t sy0, int32_t sx1,
                                int32_t sy1, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1) {
  BindReadFrameBuffer(source);
  BindDrawFrameBuffer(destination);
  glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

void OpenGLAPI::SetActiveUnit(uint32_t unit) {
  SetIfChanged(activeUnit, unit, [](uint32_t to) { glActiveTexture(GL_TEXTURE0 + to); });
}

void OpenGLAPI::BindTexture2D(uint32_t texture) {
  SetIfChanged(texture2D[activeUnit], texture, [](GLuint name) { glBindTexture(GL_TEXTURE_2D, name); });
}

void OpenGLAPI::BindArrayBuffer(uint32_t buffer) {
  SetIfChanged(arrayBuffer, buffer, [](GLuint name) { glBindBuffer(GL_ARRAY_BUFFER, name); });
}

void OpenGLAPI::BindElementBuffer(uint32_t buffer) {
  SetIfChanged(elementBuffer, buffer, [](GLuint name) { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name); });
}

// Must precede EnableVertexAttribute, because glVertexAttribPointer captures the buffer bound at
// that moment.
void OpenGLAPI::BindVertexBuffer(uint32_t buffer) { BindArrayBuffer(buffer); }

void OpenGLAPI::EnableVertexAttribute(int32_t location, int32_t type, uint32_t offset, int32_t stride) {
  const GLint components = ComponentCount(type);
  if (components == 0) {
    Logger::PrintW(LogLevel::Error, L"[OpenGLAPI::EnableVertexAttribute():991]: ", L"Unhandled vertex attribute type");
    return;
  }
  if (location < 0 || location >= kVertexAttributeLocations) return;
  SetIfChanged(enabledAttributes, enabledAttributes | (1u << location),
               [location](uint32_t) { glEnableVertexAttribArray(static_cast<GLuint>(location)); });
  glVertexAttribPointer(static_cast<GLuint>(location), components, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
}

// A disabled array reads the generic value (0, 0, 0, 1), which the stubs
// expect for an attribute a mesh does not carry.
void OpenGLAPI::DisableVertexAttribute(int32_t location) {
  if (location < 0 || location >= kVertexAttributeLocations) return;
  SetIfChanged(enabledAttributes, enabledAttributes & ~(1u << location),
               [location](uint32_t) { glDisableVertexAttribArray(static_cast<GLuint>(location)); });
}

// Expects UseProgram and the vertex attributes to be set beforehand. count means indices with an
// index buffer and vertices without one.
void OpenGLAPI::Draw(uint32_t indexBuffer, int32_t count, int32_t primitive, int32_t instances) {
  GLenum mode = PrimitiveMode(primitive);
  if (indexBuffer) {
    BindElementBuffer(indexBuffer);
    // With an element buffer bound, the null pointer is a byte offset of 0 into it.
    glDrawElementsInstanced(mode, count, GL_UNSIGNED_INT, nullptr, instances);
  } else {
    glDrawArraysInstanced(mode, 0, count, instances);
  }
}

void OpenGLAPI::UseProgram(const ShaderProgram& program, const void* uniformData) {
  SetIfChanged(currentProgram, program.program, [](GLuint name) { glUseProgram(name); });
  // A program of samplers alone has no block to fill.
  if (program.uniformBlockSize <= 0) return;
  // Binding the block's buffer binds the generic target too, which the
  // upload below writes through.
  SetIfChanged(uniformBlockBuffer, program.uniformBuffer,
               [](GLuint name) { glBindBufferBase(GL_UNIFORM_BUFFER, kUniformBlockBinding, name); });
  // The values a program holds are its own state: passes that share it
  // and draw with the same values upload them once.
  // Compared in place: a frame's thousands of draws allocate nothing.
  const auto* bytes = static_cast<const uint8_t*>(uniformData);
  const auto size = static_cast<size_t>(program.uniformBlockSize);
  std::vector<uint8_t>& uploaded = program.uploadedValues;
  const bool same = uploaded.size() == size && std::memcmp(uploaded.data(), bytes, size) == 0;
  CountCall(!same);
  if (same) return;
  uploaded.assign(bytes, bytes + size);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(size), bytes, GL_DYNAMIC_DRAW);
}

void OpenGLAPI::BindSampler(const ShaderProgram::Sampler& sampler, uint32_t texture, uint32_t unit, bool multisample) {
  if (unit >= static_cast<uint32_t>(kTextureUnits)) return;
  uint32_t& cached = multisample ? texture2DMultisample[unit] : texture2D[unit];
  const GLenum target = multisample ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
  // The unit is made active only for a bind: the records are per unit.
  SetIfChanged(cached, texture, [this, target, unit](GLuint name) {
    SetActiveUnit(unit);
    glBindTexture(target, name);
  });
  // Which unit a sampler reads is the program's own state.
  SetIfChanged(sampler.unit, static_cast<int32_t>(unit),
               [&sampler](int32_t to) { glUniform1i(sampler.location, static_cast<GLint>(to)); });
}

void OpenGLAPI::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float nearZ, float farZ) {
  SetIfChanged(viewport, Viewport{x, y, width, height},
               [](const Viewport& to) { glViewport(to.x, to.y, to.width, to.height); });
  SetIfChanged(depthRange, std::make_pair(nearZ, farZ), [](std::pair<float, float> to) {
    glDepthRange(static_cast<double>(to.first), static_cast<double>(to.second));
  });
}

// Blocks until OpenGL has completed the commands issued so far.
void OpenGLAPI::Finish() { glFinish(); }

// Reads from the bound read framebuffer, lowest row first, in red, green, blue, alpha order: the
// pixel at a column and row starts at byte (row * width + column) * 4. A negative side gives an
// empty vector.
std::vector<uint8_t> OpenGLAPI::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// One float per pixel makes each row a multiple of four bytes, so rows stay tight both at OpenGL's
// default pack alignment of 4 and at the 1 that ReadPixels sets.
std::vector<float> OpenGLAPI::ReadDepth(int32_t x, int32_t y, int32_t width, int32_t height) {
  std::vector<float> depth(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0));
  glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  return depth;
}

void OpenGLAPI::ForgetProgram(uint32_t program, uint32_t uniformBuffer) {
  if (currentProgram == program) currentProgram = kUnknownName;
  if (uniformBlockBuffer == uniformBuffer) uniformBlockBuffer = kUnknownName;
}

// OpenGL numbers each kind of object separately, so deleting buffer 5 also clears a record of
// texture 5. That costs one extra bind, whereas a stale entry would skip a needed one.
void OpenGLAPI::ForgetName(uint32_t name) {
  for (uint32_t* record : {&readFramebuffer, &drawFramebuffer, &arrayBuffer, &elementBuffer}) {
    if (*record == name) *record = kUnknownName;
  }
  for (int i = 0; i < kTextureUnits; ++i) {
    if (texture2D[i] == name) texture2D[i] = kUnknownName;
    if (texture2DMultisample[i] == name) texture2DMultisample[i] = kUnknownName;
  }
}

}  // namespace render
