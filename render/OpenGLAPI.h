#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render/DeviceTypes.h"

namespace render {

// One linked program with its reflected interface. Shared by the passes that
// use it; the last owner deletes the GL objects.
struct ShaderProgram {
  struct Uniform {
    std::string name;
    int32_t type;  // NodeType code
    int32_t offset;
  };
  struct Sampler {
    std::string name;
    int32_t location;
    // The texture unit last set for it: the program keeps it, so the
    // state cache does too.
    mutable int32_t unit = -1;
  };
  struct Attribute {
    std::string name;
    int32_t type;  // NodeType code
    int32_t location;
    int32_t usage;  // VertexAttribute code
  };

  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  uint32_t program = 0;
  uint32_t vertexShader = 0;
  uint32_t fragmentShader = 0;
  uint32_t uniformBuffer = 0;
  std::vector<Uniform> uniforms;
  std::vector<Sampler> samplers;
  std::vector<Attribute> attributes;
  int32_t uniformBlockSize = 0;
  // The block's values last uploaded into uniformBuffer.
  mutable std::vector<uint8_t> uploadedValues;
};

// Lines of a shader text that came from elsewhere: text line firstLine + i
// (counted from 1) is line lines[i] of `name`.
struct SourcePart {
  int32_t firstLine;
  std::string name;
  std::vector<int32_t> lines;
  // The line of the part (an index into `lines`) where the macro SHADER
  // stands, its column, and how long the text it stands for is: the
  // compiler counts columns there in that text.
  int32_t shaderLine = -1;
  int32_t shaderColumn = 0;
  int32_t shaderLength = 0;
};

// The only way to OpenGL. Bindings and fixed-function state are cached, and
// a request equal to the cached value makes no OpenGL call.
class OpenGLAPI {
 public:
  static constexpr uint32_t kUnknownName = 0xFFFFFFFF;
  static constexpr int kTextureUnits = 48;
  // Every OpenGL 4 driver offers at least this many vertex attributes.
  static constexpr int kVertexAttributeLocations = 16;

  OpenGLAPI();
  OpenGLAPI(const OpenGLAPI&) = delete;
  OpenGLAPI& operator=(const OpenGLAPI&) = delete;

  void ResetState();
  // False when OpenGL could not be initialised or is older than the
  // programs need (the reason is logged).
  bool IsUsable() const { return usable; }

  // `vertexParts` and `fragmentParts` tell where the texts came from;
  // compiler messages then name the part and its own line. Passes built
  // from the same stubs have the same texts, and share one program: a
  // program still in use is handed out again, not compiled again.
  std::shared_ptr<ShaderProgram> CreateShaderFromSource(const std::string& vertexSource,
                                                        const std::string& fragmentSource,
                                                        const std::vector<SourcePart>& vertexParts = {},
                                                        const std::vector<SourcePart>& fragmentParts = {});
  uint32_t CreateFrameBuffer(uint32_t depthTexture, uint32_t colorTexture, bool multisample);
  void BindFrameBuffer(uint32_t framebuffer);
  void BlitFrameBuffer(uint32_t source, uint32_t destination, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1,
                       int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1);
  void Clear(bool color, bool depth, uint32_t clearColor);
  // glClear with the current clear colour, as the warm-up frames use it.
  void ClearBuffers(bool color, bool depth);
  void DeleteFrameBuffer(uint32_t framebuffer);
  // A multisample texture has `samples` samples a pixel.
  uint32_t CreateTexture(int32_t width, int32_t height, int32_t format, bool multisample, bool repeat, bool mipmaps,
                         int32_t samples = 1);
  // Level 0 from `data`, and with `mipmaps` every level below made from it
  // (left undefined without data).
  void UploadTexture(uint32_t texture, int32_t width, int32_t height, int32_t format, const void* data, bool mipmaps);
  void DeleteTexture(uint32_t texture);
  uint32_t CreateVertexBuffer(uint32_t bytes);
  uint32_t CreateIndexBuffer(uint32_t bytes);
  void* MapVertexBuffer(uint32_t buffer);
  void* MapIndexBuffer(uint32_t buffer);
  void UnmapVertexBuffer();
  void UnmapIndexBuffer();
  void BindVertexBuffer(uint32_t buffer);
  void DeleteBuffer(uint32_t buffer);
  void EnableVertexAttribute(int32_t location, int32_t type, uint32_t offset, int32_t stride);
  void DisableVertexAttribute(int32_t location);
  void Draw(uint32_t indexBuffer, int32_t count, int32_t primitive, int32_t instances);
  void SetRenderState(const RenderState& state);
  void UseProgram(const ShaderProgram& program, const void* uniformData);
  void BindSampler(const ShaderProgram::Sampler& sampler, uint32_t texture, uint32_t unit, bool multisample);
  void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float nearZ, float farZ);

  void SetDepthTest(bool enabled);
  void SetCullMode(int32_t mode);
  void SetBlendMode(int32_t mode);
  void SetClearColor(uint32_t color);

  // The largest width or height a 2D texture may have.
  int32_t GetMaxTextureSize() const { return maxTextureSize; }
  // The most samples a pixel of a colour and depth multisample texture
  // may have here.
  int32_t GetMaxSamples() const { return maxSamples; }
  // What the state cache let through to OpenGL and what it answered itself,
  // as every setter counts them: an equal request makes no call.
  struct StateCalls {
    uint64_t made = 0;
    uint64_t skipped = 0;
  };
  const StateCalls& GetStateCalls() const { return stateCalls_; }
  // A program's GL objects are deleted: names OpenGL hands out again must
  // not pass for them.
  void ForgetProgram(uint32_t program, uint32_t uniformBuffer);
  // How many programs were compiled and linked so far, shared ones once.
  uint64_t ProgramsLinked() const { return programsLinked_; }
  // The largest width or height a framebuffer may have: textures,
  // renderbuffers and the viewport each have a limit.
  int32_t GetMaxRenderSide() const { return maxRenderSide; }
  // Whether a framebuffer can be drawn into; one that is not was logged
  // when it was made.
  bool IsFrameBufferComplete(uint32_t framebuffer);
  // Waits until every command so far has been carried out.
  void Finish();
  // Reads back pixels of the bound read framebuffer, four bytes each (RGBA).
  std::vector<uint8_t> ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height);
  // Reads back depth values of the bound read framebuffer.
  std::vector<float> ReadDepth(int32_t x, int32_t y, int32_t width, int32_t height);

 private:
  struct Viewport {
    int32_t x, y, width, height;
    bool operator==(const Viewport&) const = default;
  };
  // The one compare-then-call: OpenGL hears of a state only when it
  // differs from the record, and the record follows every call.
  template <typename T, typename Call>
  void SetIfChanged(T& record, const T& value, Call call) {
    CountCall(!(record == value));
    if (record == value) return;
    call(value);
    record = value;
  }
  void CountCall(bool made) { ++(made ? stateCalls_.made : stateCalls_.skipped); }

  std::shared_ptr<ShaderProgram> LinkProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                             const std::vector<SourcePart>& vertexParts,
                                             const std::vector<SourcePart>& fragmentParts);
  // The programs in use, by their vertex and fragment texts.
  std::map<std::pair<std::string, std::string>, std::weak_ptr<ShaderProgram>> programsBySource_;
  uint64_t programsLinked_ = 0;
  void BindReadFrameBuffer(uint32_t framebuffer);
  void BindDrawFrameBuffer(uint32_t framebuffer);
  void BindArrayBuffer(uint32_t buffer);
  void BindElementBuffer(uint32_t buffer);
  // A vertex (GL_ARRAY_BUFFER) or index buffer of `bytes`, left bound.
  uint32_t CreateBuffer(uint32_t target, uint32_t bytes);
  void BindTexture2D(uint32_t texture);
  void SetActiveUnit(uint32_t unit);
  void ForgetName(uint32_t name);

  uint32_t readFramebuffer = kUnknownName;
  uint32_t drawFramebuffer = kUnknownName;
  uint32_t arrayBuffer = kUnknownName;
  uint32_t elementBuffer = kUnknownName;
  uint32_t enabledAttributes = 0;  // one bit per location
  uint32_t texture2D[kTextureUnits];
  uint32_t texture2DMultisample[kTextureUnits];
  uint32_t activeUnit = kUnknownName;
  bool depthTest = false;
  int32_t cullMode = 0;
  int32_t blendMode = 0;
  bool blendEnabled = false;
  uint32_t clearColor = 0;
  uint32_t currentProgram = kUnknownName;
  uint32_t uniformBlockBuffer = kUnknownName;
  Viewport viewport = {-1, -1, -1, -1};
  std::pair<float, float> depthRange = {-1.0f, -1.0f};
  StateCalls stateCalls_;
  int32_t maxTextureSize = 0;
  int32_t maxRenderSide = 0;
  int32_t maxSamples = 1;
  bool usable = false;
  bool anisotropicFiltering = true;
};

// Created by the player once the context is current; null otherwise.
extern OpenGLAPI* openGLAPI;

}  // namespace render
