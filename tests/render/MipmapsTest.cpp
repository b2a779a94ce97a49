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

using namespace render;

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
  // channels lie within +-4 and +-10. Eight-bit levels are exact; the
  // driver blends wider channels in its own order, a step or a few units
  // in the last place apart.
  float tolerance;
};

// Channel values a format holds well, so that both sides round alike.
std::vector<uint8_t> RandomPixels(const MipCase& c, uint32_t seed) {
  std::mt19937 random(static_cast<uint32_t>(c.width * 131 + c.height) + seed * 7919);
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

// The largest difference of any channel of any level, in the units of the
// case's tolerance; NaN where ours holds a NaN the driver's does not.
float WorstDifference(const MipCase& c, const std::vector<uint8_t>& pixels) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[pixels.size()]);
  std::memcpy(copy.get(), pixels.data(), pixels.size());
  Texture* ours = resourceManager->CreateTextureFromData(c.width, c.height, c.format, std::move(copy));
  if (!ours) return NAN;
  GLuint driver = 0;
  glGenTextures(1, &driver);
  glBindTexture(GL_TEXTURE_2D, driver);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(c.internalFormat), c.width, c.height, 0, GL_BGRA, c.type,
               pixels.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  const float scale = c.format == TextureFormat::RGBA8 ? 255.0f : c.format == TextureFormat::RGBA16 ? 65535.0f : 1.0f;
  float worst = 0;
  int32_t width = c.width, height = c.height, level = 0;
  for (;; ++level) {
    const std::vector<float> expected = ReadLevel(driver, level, width * height);
    const std::vector<float> actual = ReadLevel(ours->name, level, width * height);
    for (size_t i = 0; i < expected.size(); ++i) {
      if (std::isnan(actual[i]) && !std::isnan(expected[i])) worst = NAN;
      if (expected[i] == actual[i]) continue;
      worst = std::max(worst, std::fabs(expected[i] - actual[i]) * scale);
    }
    if (width == 1 && height == 1) break;
    width = NextMipSize(width);
    height = NextMipSize(height);
  }
  GLint lastWidth = 0;
  glBindTexture(GL_TEXTURE_2D, ours->name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &lastWidth);
  if (lastWidth != 1) worst = NAN;  // the last level must be 1x1
  glDeleteTextures(1, &driver);
  resourceManager->DeleteTexture(ours);
  return worst;
}

// Every level we make is the one the driver generates from the same pixels,
// within the case's tolerance, for random pixels at several seeds.
TEST_P(MipmapLevels, EqualWhatTheDriverGenerates) {
  const MipCase& c = GetParam();
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    const float worst = WorstDifference(c, RandomPixels(c, seed));
    EXPECT_LE(worst, c.tolerance) << "seed " << seed;
  }
}

// Texels that once came out otherwise: a weight of two thirds, ties of
// sixteen-bit channels, a half float between two, and an infinity that a
// tap of weight zero must not turn into a NaN.
TEST(MipmapChosenTexels, ComeOutAsTheDriverMakesThem) {
  struct Chosen {
    MipCase c;
    std::vector<uint8_t> pixels;
  };
  auto channels = [](auto... values) {
    std::vector<uint8_t> bytes;
    for (auto value : {values...}) {
      const auto* raw = reinterpret_cast<const uint8_t*>(&value);
      bytes.insert(bytes.end(), raw, raw + sizeof value);
    }
    return bytes;
  };
  std::vector<uint8_t> one255(7 * 4, 0);
  one255[4] = 255;
  std::vector<float> onesAndInf(7 * 4, 1.0f);
  onesAndInf[4 * 4] = INFINITY;
  const auto* infinityData = reinterpret_cast<const uint8_t*>(onesAndInf.data());
  const std::vector<uint8_t> infinityBytes(infinityData, infinityData + onesAndInf.size() * sizeof(float));
  const uint16_t h0 = 0x3C00, h3 = 0x3C03;
  for (const Chosen& chosen :
       {Chosen{{"RGBA8TwoThirds", TextureFormat::RGBA8, GL_RGBA8, GL_UNSIGNED_BYTE, 7, 1, 0}, one255},
        Chosen{{"RGBA16Ties", TextureFormat::RGBA16, GL_RGBA16, GL_UNSIGNED_SHORT, 2, 1, 0},
               channels(uint16_t{0}, uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{1}, uint16_t{2}, uint16_t{3},
                        uint16_t{4})},
        Chosen{{"RGBA16FBetween", TextureFormat::RGBA16F, GL_RGBA16F, GL_HALF_FLOAT, 2, 1, 0},
               channels(h0, h0, h0, h0, h3, h3, h3, h3)},
        Chosen{{"RGBA32FInfinity", TextureFormat::RGBA32F, GL_RGBA32F, GL_FLOAT, 7, 1, 0}, infinityBytes}}) {
    EXPECT_EQ(WorstDifference(chosen.c, chosen.pixels), 0.0f) << chosen.c.name;
  }
  openGLAPI->ResetState();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MipmapLevels,
    ::testing::Values(MipCase{"RGBA8Square", TextureFormat::RGBA8, GL_RGBA8, GL_UNSIGNED_BYTE, 64, 64, 0.0f},
                      MipCase{"RGBA8OddSides", TextureFormat::RGBA8, GL_RGBA8, GL_UNSIGNED_BYTE, 45, 11, 0.0f},
                      MipCase{"RGBA8OneRow", TextureFormat::RGBA8, GL_RGBA8, GL_UNSIGNED_BYTE, 7, 1, 0.0f},
                      MipCase{"RGBA16", TextureFormat::RGBA16, GL_RGBA16, GL_UNSIGNED_SHORT, 33, 20, 1.0f},
                      MipCase{"RGBA16F", TextureFormat::RGBA16F, GL_RGBA16F, GL_HALF_FLOAT, 19, 32, 1e-3f},
                      MipCase{"RGBA32F", TextureFormat::RGBA32F, GL_RGBA32F, GL_FLOAT, 36, 9, 5e-5f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
