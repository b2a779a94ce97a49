#include "render/OpenGLAPI.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Logger.h"
#include "core/NodeType.h"
#include "render/Mipmaps.h"

OpenGLAPI* openGLAPI = nullptr;

namespace {

struct TextureFormatInfo {
  GLint internalFormat;
  GLenum uploadFormat;
  GLenum uploadType;
};

// Indexed by TextureFormat; pixel data arrives in blue, green, red, alpha order.
constexpr TextureFormatInfo kTextureFormats[] = {
    {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE},
    {GL_RGBA16, GL_BGRA, GL_UNSIGNED_SHORT},
    {GL_RGBA16F, GL_BGRA, GL_HALF_FLOAT},
    {GL_RGBA32F, GL_BGRA, GL_FLOAT},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
};

constexpr GLfloat kMaxAnisotropy = 8.0f;
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;
constexpr GLuint kUniformBlockBinding = 0;
const char* const kAttributeNames[] = {"aPosition", "aTexCoord", "aNormal", "aTangent"};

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

bool IsKnownFormat(int32_t format) { return format >= TextureFormat::RGBA8 && format <= TextureFormat::Depth; }

GLenum PrimitiveMode(int32_t primitive) {
  switch (primitive) {
    case PrimitiveType::Triangles: return GL_TRIANGLES;
    case PrimitiveType::Lines: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    default: return GL_POINTS;
  }
}

int32_t UniformTypeCode(GLenum type) {
  switch (type) {
    case GL_FLOAT: return NodeType::Float;
    case GL_FLOAT_VEC2: return NodeType::Vec2;
    case GL_FLOAT_VEC3: return NodeType::Vec3;
    case GL_FLOAT_VEC4: return NodeType::Vec4;
    case GL_FLOAT_MAT4: return NodeType::Mat4;
    default: return NodeType::Void;
  }
}

int32_t AttributeTypeCode(GLenum type) {
  int32_t code = UniformTypeCode(type);
  return code == NodeType::Mat4 ? NodeType::Void : code;
}

int32_t AttributeUsage(const std::string& name) {
  for (int32_t i = 0; i < 4; ++i) {
    if (name == kAttributeNames[i]) return i;
  }
  return kUnknownAttribute;
}

struct VersionFlag {
  const char* text;
  const GLboolean* flag;
};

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
    return GLEW_VERSION_1_1 && glGenFramebuffers && glCreateShader && glBindBufferRange && glDrawElementsInstanced &&
           glTexStorage2DMultisample && glBlitFramebuffer;
  }
#endif
  return false;
}

std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  if (length <= 1) return {};
  std::string log(static_cast<size_t>(length), '\0');
  GLsizei written = 0;
  if (isProgram) {
    glGetProgramInfoLog(object, length, &written, log.data());
  } else {
    glGetShaderInfoLog(object, length, &written, log.data());
  }
  log.resize(static_cast<size_t>(std::max(written, 0)));
  return log;
}

// The part and its line for a line of the text, or null. A line the
// builder added after a part (where an unterminated comment or a lost "}"
// is found) is the part's last: the mistake is in that stub.
const SourcePart* PartOf(const std::vector<SourcePart>& parts, int64_t line, int32_t* partLine) {
  const SourcePart* before = nullptr;
  for (const SourcePart& part : parts) {
    int64_t index = line - part.firstLine;
    if (index >= 0 && !part.lines.empty() && (!before || part.firstLine > before->firstLine)) before = &part;
    if (index < 0 || index >= static_cast<int64_t>(part.lines.size())) continue;
    *partLine = part.lines[static_cast<size_t>(index)];
    return &part;
  }
  if (before) *partLine = before->lines.back();
  return before;
}

// On the line of SHADER the compiler counts columns in the text SHADER
// stands for; a maker counts them in the stub. `open` is where "(12)"
// would start in `line`.
void ShiftShaderColumn(const SourcePart& part, int64_t textLine, std::string& line, size_t open) {
  if (part.shaderLine < 0 || textLine - part.firstLine != part.shaderLine) return;
  if (open >= line.size() || line[open] != '(') return;
  const size_t close = line.find(')', open);
  if (close == std::string::npos || close == open + 1 || close - open > 10) return;
  const std::string digits = line.substr(open + 1, close - open - 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return;
  int64_t column = std::stoll(digits);
  const int64_t macroLength = 6;  // "SHADER"
  if (column >= part.shaderColumn + part.shaderLength) {
    column -= part.shaderLength - macroLength;
  } else if (column > part.shaderColumn) {
    column = part.shaderColumn;
  }
  line.replace(open + 1, close - open - 1, std::to_string(column));
}

// "0:33(12): error: ..." (Mesa) or "ERROR: 0:33: ..." becomes
// "name:8(12): error: ..." when line 33 of the text is line 8 of a part.
std::string NameParts(const std::string& log, const std::vector<SourcePart>& parts) {
  std::string out;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    end = end == std::string::npos ? log.size() : end + 1;
    std::string line = log.substr(start, end - start);
    size_t first = line.rfind("ERROR: ", 0) == 0 ? 7 : (line.rfind("WARNING: ", 0) == 0 ? 9 : 0);
    size_t colon = line.find(':', first);
    size_t digits = colon == std::string::npos ? 0 : line.find_first_not_of("0123456789", colon + 1);
    bool numbered = colon != std::string::npos && colon > first && digits != std::string::npos && digits > colon + 1 &&
                    digits - colon - 1 < 10 && line.find_first_not_of("0123456789", first) == colon;
    int32_t partLine = 0;
    const int64_t textLine = numbered ? std::stoll(line.substr(colon + 1, digits - colon - 1)) : 0;
    const SourcePart* part = numbered ? PartOf(parts, textLine, &partLine) : nullptr;
    if (part) {
      ShiftShaderColumn(*part, textLine, line, digits);
      line.replace(first, digits - first, part->name + ":" + std::to_string(partLine));
    }
    out += line;
    start = end;
  }
  return out;
}

std::string PartNames(const std::vector<SourcePart>& parts) {
  std::string names;
  for (const SourcePart& part : parts) names += (names.empty() ? "" : ", ") + part.name;
  return names.empty() ? "none" : names;
}

std::string TrimmedEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

GLuint CompileAndAttachShader(GLuint program, GLenum stage, const std::string& source,
                              const std::vector<SourcePart>& parts) {
  GLuint shader = glCreateShader(stage);
  const GLchar* text = source.c_str();
  GLint length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) {
    glAttachShader(program, shader);
    return shader;
  }
  Logger::Print(LogLevel::Info, L"[CompileAndAttachShader():138]: ", "\n%s", source.c_str());
  Logger::Print(LogLevel::Error, L"[CompileAndAttachShader():144]: ", "%s",
                NameParts(InfoLog(shader, false), parts).c_str());
  glDeleteShader(shader);
  return 0;
}

ShaderProgram::~ShaderProgram() {
  // A name OpenGL hands out again must not pass for this program.
  if (openGLAPI) openGLAPI->ForgetProgram(program, uniformBuffer);
  if (uniformBuffer) glDeleteBuffers(1, &uniformBuffer);
  if (program) glDeleteProgram(program);
  if (vertexShader) glDeleteShader(vertexShader);
  if (fragmentShader) glDeleteShader(fragmentShader);
}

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

void OpenGLAPI::Clear(bool color, bool depth, uint32_t c) {
  SetClearColor(c);
  ClearBuffers(color, depth);
}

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

void OpenGLAPI::BlitFrameBuffer(uint32_t source, uint32_t destination, int32_t sx0, int32_t sy0, int32_t sx1,
                                int32_t sy1, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1) {
  BindReadFrameBuffer(source);
  BindDrawFrameBuffer(destination);
  glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

uint32_t OpenGLAPI::CreateFrameBuffer(uint32_t depthTexture, uint32_t colorTexture, bool multisample) {
  GLuint name = 0;
  glGenFramebuffers(1, &name);
  BindFrameBuffer(name);
  GLenum target = multisample ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
  if (depthTexture) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, depthTexture, 0);
  if (colorTexture) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, colorTexture, 0);
    const GLenum buffers[] = {GL_COLOR_ATTACHMENT0};
    glDrawBuffers(1, buffers);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  }
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Logger::Print(LogLevel::Error, L"[OpenGLAPI::CreateFrameBuffer():908]: ", "Framebuffer incomplete, status: 0x%x\n",
                  status);
  }
  return name;
}

bool OpenGLAPI::IsFrameBufferComplete(uint32_t f) {
  BindFrameBuffer(f);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void OpenGLAPI::DeleteFrameBuffer(uint32_t f) {
  GLuint name = f;
  glDeleteFramebuffers(1, &name);
  ForgetName(f);
}

void OpenGLAPI::SetActiveUnit(uint32_t unit) {
  SetIfChanged(activeUnit, unit, [](uint32_t to) { glActiveTexture(GL_TEXTURE0 + to); });
}

void OpenGLAPI::BindTexture2D(uint32_t texture) {
  SetIfChanged(texture2D[activeUnit], texture, [](GLuint name) { glBindTexture(GL_TEXTURE_2D, name); });
}

uint32_t OpenGLAPI::CreateTexture(int32_t width, int32_t height, int32_t format, bool multisample, bool repeat,
                                  bool mipmaps, int32_t samples) {
  GLuint name = 0;
  glGenTextures(1, &name);
  SetActiveUnit(0);
  if (!IsKnownFormat(format)) return name;
  const TextureFormatInfo& info = kTextureFormats[format];
  if (multisample) {
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, name);
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, std::max(samples, 1), info.internalFormat, width, height,
                            GL_FALSE);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    texture2DMultisample[0] = kUnknownName;
    return name;
  }
  BindTexture2D(name);
  if (format == TextureFormat::Depth) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  } else {
    if (mipmaps) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      if (anisotropicFiltering) glTexParameterf(GL_TEXTURE_2D, kTextureMaxAnisotropy, kMaxAnisotropy);
    } else {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // Mipmap levels are made when the pixels arrive (UploadTexture).
  glTexImage2D(GL_TEXTURE_2D, 0, info.internalFormat, width, height, 0, info.uploadFormat, info.uploadType, nullptr);
  return name;
}

void OpenGLAPI::UploadTexture(uint32_t texture, int32_t width, int32_t height, int32_t format, const void* data,
                              bool mipmaps) {
  if (!IsKnownFormat(format)) return;
  const TextureFormatInfo& info = kTextureFormats[format];
  if (activeUnit == kUnknownName) SetActiveUnit(0);
  BindTexture2D(texture);
  glTexImage2D(GL_TEXTURE_2D, 0, info.internalFormat, width, height, 0, info.uploadFormat, info.uploadType, data);
  // A side of 0 has no texels to make smaller levels of: the next level
  // would be read from before the first row.
  if (!mipmaps || width <= 0 || height <= 0) return;
  try {
    std::vector<uint8_t> level, next;
    const auto* pixels = static_cast<const uint8_t*>(data);
    for (GLint depth = 1; width > 1 || height > 1; ++depth) {
      if (pixels) {
        MakeNextMipLevel(format, pixels, width, height, next);
        level.swap(next);
        pixels = level.data();
      }
      width = NextMipSize(width);
      height = NextMipSize(height);
      glTexImage2D(GL_TEXTURE_2D, depth, info.internalFormat, width, height, 0, info.uploadFormat, info.uploadType,
                   pixels);
    }
  } catch (const std::bad_alloc&) {
    // No room for a level here: the driver makes them all from level 0,
    // slower but the same picture.
    glGenerateMipmap(GL_TEXTURE_2D);
  }
}

void OpenGLAPI::DeleteTexture(uint32_t texture) {
  GLuint name = texture;
  glDeleteTextures(1, &name);
  ForgetName(texture);
}

void OpenGLAPI::BindArrayBuffer(uint32_t buffer) {
  SetIfChanged(arrayBuffer, buffer, [](GLuint name) { glBindBuffer(GL_ARRAY_BUFFER, name); });
}

void OpenGLAPI::BindElementBuffer(uint32_t buffer) {
  SetIfChanged(elementBuffer, buffer, [](GLuint name) { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name); });
}

uint32_t OpenGLAPI::CreateVertexBuffer(uint32_t bytes) {
  GLuint name = 0;
  glGenBuffers(1, &name);
  BindArrayBuffer(name);
  glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
  return name;
}

uint32_t OpenGLAPI::CreateIndexBuffer(uint32_t bytes) {
  GLuint name = 0;
  glGenBuffers(1, &name);
  BindElementBuffer(name);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
  return name;
}

void* OpenGLAPI::MapVertexBuffer(uint32_t buffer) {
  BindArrayBuffer(buffer);
  return glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
}

void* OpenGLAPI::MapIndexBuffer(uint32_t buffer) {
  BindElementBuffer(buffer);
  return glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY);
}

void OpenGLAPI::UnmapVertexBuffer() { glUnmapBuffer(GL_ARRAY_BUFFER); }

void OpenGLAPI::UnmapIndexBuffer() { glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER); }

void OpenGLAPI::BindVertexBuffer(uint32_t buffer) { BindArrayBuffer(buffer); }

void OpenGLAPI::DeleteBuffer(uint32_t buffer) {
  GLuint name = buffer;
  glDeleteBuffers(1, &name);
  ForgetName(buffer);
}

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

void OpenGLAPI::Draw(uint32_t indexBuffer, int32_t count, int32_t primitive, int32_t instances) {
  GLenum mode = PrimitiveMode(primitive);
  if (indexBuffer) {
    BindElementBuffer(indexBuffer);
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

void OpenGLAPI::Finish() { glFinish(); }

std::vector<uint8_t> OpenGLAPI::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

std::vector<float> OpenGLAPI::ReadDepth(int32_t x, int32_t y, int32_t width, int32_t height) {
  std::vector<float> depth(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0));
  glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  return depth;
}

void OpenGLAPI::ForgetProgram(uint32_t program, uint32_t uniformBuffer) {
  if (currentProgram == program) currentProgram = kUnknownName;
  if (uniformBlockBuffer == uniformBuffer) uniformBlockBuffer = kUnknownName;
}

void OpenGLAPI::ForgetName(uint32_t name) {
  for (uint32_t* record : {&readFramebuffer, &drawFramebuffer, &arrayBuffer, &elementBuffer}) {
    if (*record == name) *record = kUnknownName;
  }
  for (int i = 0; i < kTextureUnits; ++i) {
    if (texture2D[i] == name) texture2D[i] = kUnknownName;
    if (texture2DMultisample[i] == name) texture2DMultisample[i] = kUnknownName;
  }
}

namespace {

void ReflectUniformBlock(GLuint program, ShaderProgram& result) {
  GLuint block = glGetUniformBlockIndex(program, "Uniforms");
  if (block == GL_INVALID_INDEX) return;
  const GLenum blockProperties[] = {GL_NUM_ACTIVE_VARIABLES, GL_BUFFER_DATA_SIZE};
  GLint blockValues[2] = {0, 0};
  glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, block, 2, blockProperties, 2, nullptr, blockValues);
  result.uniformBlockSize = blockValues[1];
  if (blockValues[0] <= 0) return;
  std::vector<GLint> indices(static_cast<size_t>(blockValues[0]));
  const GLenum activeVariables = GL_ACTIVE_VARIABLES;
  glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, block, 1, &activeVariables, blockValues[0], nullptr,
                         indices.data());
  for (GLint index : indices) {
    // The name before the location: apitrace's replayer maps a traced
    // location only by a name it has already seen.
    const GLenum nameLength = GL_NAME_LENGTH;
    GLint length = 0;
    glGetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(index), 1, &nameLength, 1, nullptr, &length);
    std::string name(static_cast<size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    glGetProgramResourceName(program, GL_UNIFORM, static_cast<GLuint>(index), static_cast<GLsizei>(name.size()),
                             &written, name.data());
    name.resize(static_cast<size_t>(std::max(written, 0)));
    const GLenum properties[] = {GL_NAME_LENGTH, GL_TYPE, GL_LOCATION, GL_OFFSET};
    GLint values[4] = {0, 0, 0, 0};
    glGetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(index), 4, properties, 4, nullptr, values);
    result.uniforms.push_back({name, UniformTypeCode(static_cast<GLenum>(values[1])), values[3]});
  }
}

void ReflectSamplers(GLuint program, ShaderProgram& result) {
  GLint count = 0, maxLength = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
  std::string buffer(static_cast<size_t>(std::max(maxLength, 1)), '\0');
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length, &size, &type,
                       buffer.data());
    if (type != GL_SAMPLER_2D && type != GL_SAMPLER_2D_SHADOW && type != GL_SAMPLER_2D_MULTISAMPLE) continue;
    std::string name(buffer.data(), static_cast<size_t>(std::max(length, 0)));
    result.samplers.push_back({name, glGetUniformLocation(program, name.c_str())});
  }
}

void ReflectAttributes(GLuint program, ShaderProgram& result) {
  GLint count = 0, maxLength = 0;
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
  std::string buffer(static_cast<size_t>(std::max(maxLength, 1)), '\0');
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveAttrib(program, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length, &size, &type,
                      buffer.data());
    std::string name(buffer.data(), static_cast<size_t>(std::max(length, 0)));
    GLint location = glGetAttribLocation(program, name.c_str());
    if (location < 0) continue;
    int32_t usage = AttributeUsage(name);
    if (usage == kUnknownAttribute) {
      Logger::Print(LogLevel::Error, L"[OpenGLAPI::CreateShaderFromSource():346]: ",
                    "Unrecognized vertex attribute name: %s", name.c_str());
    }
    result.attributes.push_back({name, AttributeTypeCode(type), location, usage});
  }
}

}  // namespace

std::shared_ptr<ShaderProgram> OpenGLAPI::CreateShaderFromSource(const std::string& vertexSource,
                                                                 const std::string& fragmentSource,
                                                                 const std::vector<SourcePart>& vertexParts,
                                                                 const std::vector<SourcePart>& fragmentParts) {
  auto key = std::make_pair(vertexSource, fragmentSource);
  auto found = programsBySource_.find(key);
  if (found != programsBySource_.end()) {
    if (std::shared_ptr<ShaderProgram> shared = found->second.lock()) return shared;
  }
  std::shared_ptr<ShaderProgram> linked = LinkProgram(vertexSource, fragmentSource, vertexParts, fragmentParts);
  if (!linked) return nullptr;
  // Programs no pass uses any more are gone; so are their entries.
  for (auto entry = programsBySource_.begin(); entry != programsBySource_.end();) {
    entry = entry->second.expired() ? programsBySource_.erase(entry) : std::next(entry);
  }
  programsBySource_[std::move(key)] = linked;
  return linked;
}

std::shared_ptr<ShaderProgram> OpenGLAPI::LinkProgram(const std::string& vertexSource,
                                                      const std::string& fragmentSource,
                                                      const std::vector<SourcePart>& vertexParts,
                                                      const std::vector<SourcePart>& fragmentParts) {
  ++programsLinked_;
  GLuint program = glCreateProgram();
  GLuint vertexShader = CompileAndAttachShader(program, GL_VERTEX_SHADER, vertexSource, vertexParts);
  if (!vertexShader) {
    Logger::PrintW(LogLevel::Warning, L"[OpenGLAPI::CreateShaderFromSource():168]: ",
                   L"Vertex shader compilation failed.");
    glDeleteProgram(program);
    return nullptr;
  }
  GLuint fragmentShader = CompileAndAttachShader(program, GL_FRAGMENT_SHADER, fragmentSource, fragmentParts);
  if (!fragmentShader) {
    Logger::PrintW(LogLevel::Warning, L"[OpenGLAPI::CreateShaderFromSource():176]: ",
                   L"Fragment shader compilation failed.");
    glDeleteProgram(program);
    glDeleteShader(vertexShader);
    return nullptr;
  }
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  std::string log = InfoLog(program, true);
  if (!log.empty() && linked == GL_TRUE) {
    Logger::Print(LogLevel::Warning, L"[OpenGLAPI::CreateShaderFromSource():199]: ", "Shader compiler: %s",
                  log.c_str());
  } else if (!log.empty()) {
    // The linker knows no stubs: name those of both stages.
    Logger::Print(LogLevel::Error, L"[OpenGLAPI::CreateShaderFromSource():197]: ",
                  "Can't link shader: %s (vertex stubs: %s; fragment stubs: %s)", TrimmedEnd(log).c_str(),
                  PartNames(vertexParts).c_str(), PartNames(fragmentParts).c_str());
  }
  if (linked != GL_TRUE) {
    glDeleteProgram(program);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    return nullptr;
  }
  auto result = std::make_shared<ShaderProgram>();
  result->program = program;
  result->vertexShader = vertexShader;
  result->fragmentShader = fragmentShader;
  ReflectUniformBlock(program, *result);
  ReflectSamplers(program, *result);
  ReflectAttributes(program, *result);
  if (result->uniformBlockSize > 0) {
    glGenBuffers(1, &result->uniformBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, result->uniformBuffer);
    glBufferData(GL_UNIFORM_BUFFER, result->uniformBlockSize, nullptr, GL_DYNAMIC_DRAW);
    // The generic binding moved, and the block's binding did not.
    uniformBlockBuffer = kUnknownName;
  }
  return result;
}
