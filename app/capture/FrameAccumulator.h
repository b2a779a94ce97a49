#pragma once

#include <cstdint>
#include <vector>

namespace app {

// Makes one frame of several pictures: each drawn at `scale` times the
// frame's size (supersampling) and, for motion blur, at several moments.
// Light adds up in linear terms, not in the encoded levels the pictures
// hold: the mean of a bright line and a dark gap is the light of both, not
// something darker. So each level is decoded with the gamma of 2.2 the
// engine encodes with, the light of every picture's pixels that fall in a
// frame pixel is averaged, and the mean is encoded again; alpha is
// averaged as it is. All in whole numbers, so that the same pictures
// always give the same bytes, and pictures that are all alike give
// themselves back.
class FrameAccumulator {
 public:
  FrameAccumulator(int width, int height, int scale);

  // RGBA rows of width x scale by height x scale pixels.
  void Add(const std::vector<uint8_t>& pixels);
  // The mean of what was added since the last call, RGBA rows of width by
  // height pixels; it then starts again.
  std::vector<uint8_t> TakeMean();

 private:
  int width_;
  int height_;
  int scale_;
  int pictures_ = 0;
  std::vector<uint64_t> sums_;
};

}  // namespace app
