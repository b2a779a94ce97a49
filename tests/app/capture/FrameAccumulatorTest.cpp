#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "app/capture/FrameAccumulator.h"

using namespace app;

namespace {

struct Shape {
  int width;
  int height;
  int scale;
  int pictures;
};

// However many pictures of whatever scale: a picture whose every pixel is
// repeated over its supersampled block, and the same at every moment,
// comes back byte for byte. Random levels, at several seeds.
TEST(FrameAccumulator, PicturesAllAlikeGiveThemselvesBack) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    std::mt19937 random(seed);
    for (const Shape shape : {Shape{5, 3, 1, 4}, Shape{4, 4, 2, 1}, Shape{3, 2, 3, 5}, Shape{7, 1, 4, 64}}) {
      std::vector<uint8_t> frame(static_cast<size_t>(shape.width) * shape.height * 4);
      for (uint8_t& value : frame) value = static_cast<uint8_t>(random());
      const int bigWidth = shape.width * shape.scale;
      std::vector<uint8_t> big(static_cast<size_t>(bigWidth) * shape.height * shape.scale * 4);
      for (int y = 0; y < shape.height * shape.scale; ++y) {
        for (int x = 0; x < bigWidth; ++x) {
          for (int c = 0; c < 4; ++c) {
            big[(static_cast<size_t>(y) * bigWidth + x) * 4 + c] =
                frame[(static_cast<size_t>(y / shape.scale) * shape.width + x / shape.scale) * 4 + c];
          }
        }
      }
      FrameAccumulator accumulator(shape.width, shape.height, shape.scale);
      for (int round = 0; round < 2; ++round) {  // the second after a TakeMean
        for (int picture = 0; picture < shape.pictures; ++picture) accumulator.Add(big);
        EXPECT_EQ(accumulator.TakeMean(), frame) << "seed " << seed << ", scale " << shape.scale;
      }
    }
  }
}

// Half the light of white is not level 128: lines and gaps averaged in
// encoded levels would come out too dark.
TEST(FrameAccumulator, LightIsAveragedNotLevels) {
  const std::vector<uint8_t> checker = {255, 255, 255, 255, 0,   0,   0,   255,  //
                                        0,   0,   0,   255, 255, 255, 255, 255};
  FrameAccumulator accumulator(1, 1, 2);
  accumulator.Add(checker);
  const std::vector<uint8_t> mean = accumulator.TakeMean();
  const auto halfLight = static_cast<uint8_t>(std::lround(255 * std::pow(0.5, 1 / 2.2)));
  EXPECT_EQ(mean, (std::vector<uint8_t>{halfLight, halfLight, halfLight, 255}));
  EXPECT_EQ(halfLight, 186);
}

// A moving edge in motion blur: a pixel lit in one of four moments has a
// quarter of the light.
TEST(FrameAccumulator, MomentsShareTheLight) {
  FrameAccumulator accumulator(1, 1, 1);
  accumulator.Add({255, 0, 0, 255});
  for (int moment = 0; moment < 3; ++moment) accumulator.Add({0, 0, 0, 255});
  const std::vector<uint8_t> mean = accumulator.TakeMean();
  EXPECT_EQ(mean[0], static_cast<uint8_t>(std::lround(255 * std::pow(0.25, 1 / 2.2))));
  EXPECT_EQ(mean[1], 0);
  EXPECT_EQ(mean[3], 255);
}

}  // namespace
