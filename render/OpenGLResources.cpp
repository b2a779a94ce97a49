// The resources of the device layer: framebuffers, textures and buffers,
// made, filled and deleted.
#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "core/Logger.h"
#include "render/Mipmaps.h"
#include "render/OpenGLAPI.h"

using namespace core;

namespace render {

namespace {

// One row of the arguments that describe a format to glTexImage2D. Multisample storage takes
// internalFormat alone, since no pixels are uploaded to it.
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

// Guards every index into kTextureFormats: a code outside its rows would read past the table.
bool IsKnownFormat(int32_t format) { return format >= TextureFormat::RGBA8 && format <= TextureFormat::Depth; }

}  // namespace

// A texture name of 0 leaves that attachment out. The name comes back even when the framebuffer is
// incomplete, so a caller that must know asks IsFrameBufferComplete. The new framebuffer stays
// bound.
uint32_t OpenGLAPI::CreateFrameBuffer(uint32_t depthTexture, uint32_t colorTexture, bool multisample) {
  GLuint name = 0;
  glGenFramebuffers(1, &name);
  BindFrameBuffer(name);
  // The attachment target has to match the kind of texture: a multisample texture is rejected
  // under GL_TEXTURE_2D, and the other way round.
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

// The check works on the bound framebuffer, so asking changes the binding; bind the intended
// target again before drawing.
bool OpenGLAPI::IsFrameBufferComplete(uint32_t f) {
  BindFrameBuffer(f);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void OpenGLAPI::DeleteFrameBuffer(uint32_t f) {
  GLuint name = f;
  glDeleteFramebuffers(1, &name);
  // OpenGL may hand the deleted name out again. If the cache still held it, binding the new object
  // would look like a repeat and be skipped.
  ForgetName(f);
}

uint32_t OpenGLAPI::CreateTexture(int32_t width, int32_t height, int32_t format, bool multisample, bool repeat,
                                  bool mipmaps, int32_t samples) {
  GLuint name = 0;
  glGenTextures(1, &name);
  SetActiveUnit(0);
  // The name returned here is valid but has no storage, as no table row describes the format.
  if (!IsKnownFormat(format)) return name;
  const TextureFormatInfo& info = kTextureFormats[format];
  if (multisample) {
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, name);
    // At least one sample is asked for, because OpenGL rejects zero. Textures attached to one
    // framebuffer must agree on the sample count and on the fixed-locations flag, which is
    // GL_FALSE for all made here.
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, std::max(samples, 1), info.internalFormat, width, height,
                            GL_FALSE);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    // The two binds above went past the cache, so the record for unit 0 is marked unknown and the
    // next request reaches OpenGL.
    texture2DMultisample[0] = kUnknownName;
    return name;
  }
  BindTexture2D(name);
  if (format == TextureFormat::Depth) {
    // Depth gets no mipmap filter even when `mipmaps` is set. The filter must still be set, since
    // OpenGL's default expects mipmap levels.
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
  // The upload works on whichever unit is active, so a known one is kept. Bindings are recorded
  // per unit, hence unit 0 is chosen when the cache has no record.
  if (activeUnit == kUnknownName) SetActiveUnit(0);
  BindTexture2D(texture);
  // Defines level 0 anew at the given size; null data reserves the storage and leaves its contents
  // undefined.
  glTexImage2D(GL_TEXTURE_2D, 0, info.internalFormat, width, height, 0, info.uploadFormat, info.uploadType, data);
  // A side of 0 has no texels to make smaller levels of: the next level
  // would be read from before the first row.
  if (!mipmaps || width <= 0 || height <= 0) return;
  try {
    std::vector<uint8_t> level, next;
    const auto* pixels = static_cast<const uint8_t*>(data);
    // The chain must run down to 1x1, or the texture is incomplete under a mipmap filter. An 8x2
    // texture needs 4x1, 2x1 and 1x1 as levels 1, 2 and 3.
    for (GLint depth = 1; width > 1 || height > 1; ++depth) {
      if (pixels) {
        // Width and height still describe the source level here and shrink only afterwards.
        // `pixels` points at the caller's data first, then into `level`, while `next` is written,
        // so source and result never overlap.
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

uint32_t OpenGLAPI::CreateVertexBuffer(uint32_t bytes) { return CreateBuffer(GL_ARRAY_BUFFER, bytes); }

uint32_t OpenGLAPI::CreateIndexBuffer(uint32_t bytes) { return CreateBuffer(GL_ELEMENT_ARRAY_BUFFER, bytes); }

// Any target other than GL_ARRAY_BUFFER is bound as an index buffer. Binding goes through the
// cached setters so their records stay true.
uint32_t OpenGLAPI::CreateBuffer(uint32_t target, uint32_t bytes) {
  GLuint name = 0;
  glGenBuffers(1, &name);
  if (target == GL_ARRAY_BUFFER) {
    BindArrayBuffer(name);
  } else {
    BindElementBuffer(name);
  }
  // Only reserves the bytes; their contents are undefined until written through a mapping.
  glBufferData(target, bytes, nullptr, GL_STATIC_DRAW);
  return name;
}

// The buffer must stay bound to its target until UnmapVertexBuffer, which takes no name and unmaps
// whatever is bound there. The pointer is for writing only, and null when OpenGL cannot map the
// buffer.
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

void OpenGLAPI::DeleteBuffer(uint32_t buffer) {
  GLuint name = buffer;
  glDeleteBuffers(1, &name);
  ForgetName(buffer);
}

}  // namespace render
