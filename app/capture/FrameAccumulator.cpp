/*
 * Averages several oversized RGBA pictures into one frame in integer arithmetic. Add turns each
 * colour level into linear light through a lookup table and sums it per frame pixel and channel;
 * TakeMean divides the sums by the number of samples, finds the nearest level again, and clears
 * sums and count for the next frame. Both directions use the same tables, built once on first use.
 */
#include "app/capture/FrameAccumulator.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>

namespace app {

namespace {

constexpr int kChannels = 4;
constexpr int kAlpha = 3;
constexpr double kGamma = 2.2;
// Linear light in 24 bits keeps the darkest levels apart (level 1 is
// about 90 units).
constexpr double kFullLight = 1 << 24;

struct LightTables {
  std::array<uint32_t, 256> lightOfLevel;
  // Where the nearest level goes from k to k + 1.
  std::array<uint32_t, 255> levelBoundaries;
};

const LightTables& Tables() {
  static const LightTables tables = [] {
    LightTables made{};
    for (int level = 0; level < 256; ++level) {
      made.lightOfLevel[level] = static_cast<uint32_t>(std::lround(std::pow(level / 255.0, kGamma) * kFullLight));
    }
    for (int level = 0; level < 255; ++level) {
      made.levelBoundaries[level] =
          static_cast<uint32_t>(std::lround(std::pow((level + 0.5) / 255.0, kGamma) * kFullLight));
    }
    return made;
  }();
  return tables;
}

// The count of boundaries at or below the light is the level, so light on a boundary takes the
// upper level and light past the last gives 255.
uint8_t LevelOfLight(uint64_t light, const LightTables& tables) {
  const auto* boundaries = tables.levelBoundaries.data();
  return static_cast<uint8_t>(std::upper_bound(boundaries, boundaries + 255, light) - boundaries);
}

}  // namespace

FrameAccumulator::FrameAccumulator(int width, int height, int scale)
    : width_(width), height_(height), scale_(scale), sums_(static_cast<size_t>(width) * height * kChannels) {}

void FrameAccumulator::Add(const std::vector<uint8_t>& pixels) {
  const size_t bigWidth = static_cast<size_t>(width_) * scale_;
  // The loops index by frame size and scale alone, so the buffer must match exactly.
  assert(pixels.size() == bigWidth * height_ * scale_ * kChannels && "a picture of scale times the frame's size");
  const auto& light = Tables().lightOfLevel;
  for (int y = 0; y < height_ * scale_; ++y) {
    // Integer division sends scale_ rows to one frame row: at scale 2, rows 2 and 3 both land in
    // row 1.
    uint64_t* sumRow = &sums_[static_cast<size_t>(y / scale_) * width_ * kChannels];
    const uint8_t* row = &pixels[static_cast<size_t>(y) * bigWidth * kChannels];
    for (size_t x = 0; x < bigWidth; ++x) {
      uint64_t* sum = sumRow + (x / scale_) * kChannels;
      const uint8_t* pixel = row + x * kChannels;
      for (int c = 0; c < kAlpha; ++c) sum[c] += light[pixel[c]];
      sum[kAlpha] += pixel[kAlpha];
    }
  }
  ++pictures_;
}

std::vector<uint8_t> FrameAccumulator::TakeMean() {
  std::vector<uint8_t> mean(sums_.size());
  const uint64_t count = static_cast<uint64_t>(pictures_) * scale_ * scale_;
  // With nothing added the frame is all zeros, and the division below is not reached.
  if (count == 0) return mean;
  const LightTables& tables = Tables();
  for (size_t i = 0; i < sums_.size(); ++i) {
    // Adding half the count rounds to nearest. At scale 2, two white and two black pixels sum to
    // 33554432; over 4 that is 8388608, which encodes to level 186, not 128.
    const uint64_t average = (sums_[i] + count / 2) / count;
    mean[i] = i % kChannels == kAlpha ? static_cast<uint8_t>(average) : LevelOfLight(average, tables);
    sums_[i] = 0;
  }
  pictures_ = 0;
  return mean;
}

}  // namespace app
