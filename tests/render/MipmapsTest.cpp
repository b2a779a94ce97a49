#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render/Mipmaps.h"
#include "render/OpenGLAPI.h"
#include "render/ResourceManager.h"
#include "render/Texture.h"

namespace {

struct MipCase {
  const char* name;
  int32_t format;
  GLenum internalFormat;
  GLenum type;
  int32_t width;
  int32_t height;
  // How far a channel of ours may be from the driver's: in steps of the
  // format for the normalised ones, in value for the floating ones, whose
  // channels lie within +-4 and +-10. Drivers place the taps between the
  // texels of an odd side slightly differently.
  float tolerance;
};

// Channel values a format holds well, so that both sides round alike.
std::vector<uint8_t> RandomPixels(const MipCase& c) {
  std::mt19937 random(static_cast<uint32_t>(c.width * 131 + c.height));
  std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height * TextureBytesPerPixel(c.format));
  if (c.format == TextureFormat::RGBA16F) {
    // Halves from 1/1024 to 4 and their negatives.
    for (size_t i = 0; i < pixels.size(); i += 2) {
      const auto half = static_cast<uint16_t>((random() % 0x2C00) + 0x1400 + (random() % 2 ? 0x8000 : 0));
      std::memcpy(&pixels[i], &half, 2);
    }
  } else if (c.format == TextureFormat::RGBA32F) {
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    for (size_t i = 0; i < pixels.size(); i += 4) {
      const float v = value(random);
      std::memcpy(&pixels[i], &v, 4);
    }
  } else {
    for (uint8_t& byte : pixels) byte = static_cast<uint8_t>(random());
  }
  return pixels;
}

std::vector<float> ReadLevel(GLuint texture, GLint level, int32_t texels) {
  std::vector<float> values(static_cast<size_t>(texels) * 4);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, values.data());
  return values;
}

class MipmapLevels : public ::testing::TestWithParam<MipCase> {
 protected:
  void TearDown() override { openGLAPI->ResetState(); }
};

// Every level we make is the one the driver generates from the same pixels.
TEST_P(MipmapLevels, EqualWhatTheDriverGenerates) {
  const MipCase& c = GetParam();
  const std::vector<uint8_t> pixels = RandomPixels(c);
  std::unique_ptr<uint8_t[]> copy(new uint8_t[pixels.size()]);
  std::memcpy(copy.get(), pixels.data(), pixels.size());
  Texture* ours = resourceManager->CreateTextureFromData(c.width, c.height, c.format, std::move(copy));
  ASSERT_NE(ours, nullptr);

  GLuint driver = 0;
  glGenTextures(1, &driver);
  glBindTexture(GL_TEXTURE_2D, driver);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(c.internalFormat), c.width, c.height, 0, GL_BGRA, c.type,
               pixels.data());
  glGenerateMipmap(GL_TEXTURE_2D);

  const float scale = c.format == TextureFormat::RGBA8 ? 255.0f : c.format == TextureFormat::RGBA16 ? 65535.0f : 1.0f;
  int32_t width = c.width, height = c.height, level = 0;
  for (;; ++level) {
    const std::vector<float> expected = ReadLevel(driver, level, width * height);
    const std::vector<float> actual = ReadLevel(ours->name, level, width * height);
    int off = 0;
    float worst = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      float difference = std::fabs(expected[i] - actual[i]) * scale;
      worst = std::max(worst, difference);
      if (difference > c.tolerance) ++off;
    }
    EXPECT_EQ(off, 0) << "level " << level << " (" << width << "x" << height << "), worst " << worst;
    if (width == 1 && height == 1) break;
    width = NextMipSize(width);
    height = NextMipSize(height);
  }
  GLint levelsOfOurs = 0;
  glBindTexture(GL_TEXTURE_2D, ours->name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &levelsOfOurs);
  EXPECT_EQ(levelsOfOurs, 1) << "the last level is 1x1";
  glDeleteTextures(1, &driver);
  resourceManager->DeleteTexture(ours);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MipmapLevels,
    ::testing::Values(MipCase{"RGBA8Square", TextureFormat::RGBA8, GL_RGBA8, GL_UNSIGNED_BYTE, 64, 64, 1.01f},
                      MipCase{"RGBA8OddSides", TextureFormat::RGBA8, GL_RGBA8, GL_UNSIGNED_BYTE, 45, 11, 1.01f},
                      MipCase{"RGBA8OneRow", TextureFormat::RGBA8, GL_RGBA8, GL_UNSIGNED_BYTE, 7, 1, 1.01f},
                      MipCase{"RGBA16", TextureFormat::RGBA16, GL_RGBA16, GL_UNSIGNED_SHORT, 33, 20, 2.0f},
                      MipCase{"RGBA16F", TextureFormat::RGBA16F, GL_RGBA16F, GL_HALF_FLOAT, 19, 32, 4e-3f},
                      MipCase{"RGBA32F", TextureFormat::RGBA32F, GL_RGBA32F, GL_FLOAT, 36, 9, 1e-4f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
