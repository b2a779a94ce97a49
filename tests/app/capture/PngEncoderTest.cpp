#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "app/capture/FrameSink.h"
#include "app/capture/PngEncoder.h"

using namespace app;

namespace {

// RGB rows, top first, as any PNG reader sees the file.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& file, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return pixels;
}

TEST(PngEncoder, ReadersSeeTheFrameTopRowFirstWithoutAlpha) {
  // Bottom row first, as OpenGL reads a frame back; neighbours that differ
  // by wrapping amounts test the row filter.
  const std::vector<uint8_t> frame = {
      0,   0,   0,   10, 255, 1,   254, 20, 7,  128, 255, 30,  // bottom row
      255, 255, 255, 40, 0,   255, 1,   50, 99, 100, 101, 60,  // top row
  };
  PngEncoder encoder;
  for (int pass = 0; pass < 2; ++pass) {  // the second reuses the buffers
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = Decode(encoder.Encode(frame, 3, 2), &width, &height);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{255, 255, 255, 0, 255, 1, 99, 100, 101,  //
                                            0, 0, 0, 255, 1, 254, 7, 128, 255}));
  }
}

TEST(PngEncoder, TooFewPixelsGiveNoFile) {
  PngEncoder encoder;
  EXPECT_TRUE(encoder.Encode(std::vector<uint8_t>(4 * 5), 3, 2).empty());
}

// What a capture taken up again keeps: a whole frame of its size, and
// nothing cut off at any byte, changed, or of another size.
TEST(PngEncoder, OnlyWholeFramesOfTheirSizePassForFrames) {
  std::vector<uint8_t> frame(4 * 7 * 5);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 37);
  PngEncoder encoder;
  const std::vector<uint8_t> file = encoder.Encode(frame, 7, 5);
  EXPECT_TRUE(IsWholePng(file, 7, 5));
  EXPECT_FALSE(IsWholePng(file, 5, 7));
  for (size_t length = 0; length < file.size(); ++length) {
    EXPECT_FALSE(IsWholePng(std::vector<uint8_t>(file.begin(), file.begin() + length), 7, 5)) << length;
  }
  for (size_t at = 0; at < file.size(); ++at) {
    std::vector<uint8_t> changed = file;
    changed[at] ^= 0x10;
    EXPECT_FALSE(IsWholePng(changed, 7, 5)) << "byte " << at;
  }
}

}  // namespace
