#include "render/Mipmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/DeviceTypes.h"
#include "render/Texture.h"

namespace render {

namespace {

constexpr int kChannels = 4;

// Where a texel of the smaller level samples the larger: the two texels
// around its centre and the weight of the second.
struct Tap {
  int32_t first;
  int32_t second;
  float weight;
};

std::vector<Tap> Taps(int32_t from, int32_t to) {
  std::vector<Tap> taps(static_cast<size_t>(to));
  const double scale = static_cast<double>(from) / to;
  for (int32_t i = 0; i < to; ++i) {
    const double centre = (i + 0.5) * scale - 0.5;
    const double below = std::floor(centre);
    const auto first = static_cast<int32_t>(below);
    taps[static_cast<size_t>(i)] = {std::clamp(first, 0, from - 1), std::clamp(first + 1, 0, from - 1),
                                    static_cast<float>(centre - below)};
  }
  return taps;
}

}  // namespace

float HalfToFloat(uint16_t half) {
  constexpr uint32_t kExponentMask = 0x1Fu << 23;
  constexpr uint32_t kRebias = (127u - 15u) << 23;
  uint32_t bits = (half & 0x7FFFu) << 13;
  const uint32_t exponent = bits & kExponentMask;
  bits += kRebias;
  float value;
  if (exponent == kExponentMask) {
    bits += kRebias;  // infinities and NaNs stay so
    std::memcpy(&value, &bits, sizeof value);
  } else if (exponent == 0) {
    // A subnormal half: let the FPU normalise it.
    bits += 1u << 23;
    std::memcpy(&value, &bits, sizeof value);
    value -= 6.103515625e-05f;
  } else {
    std::memcpy(&value, &bits, sizeof value);
  }
  return (half & 0x8000u) ? -value : value;
}

uint16_t FloatToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  const float magnitude = std::fabs(value);
  if (std::isnan(magnitude)) return static_cast<uint16_t>(sign | 0x7E00u);
  if (std::isinf(magnitude)) return static_cast<uint16_t>(sign | 0x7C00u);
  constexpr float kLargestHalf = 65504.0f;
  if (magnitude > kLargestHalf) return static_cast<uint16_t>(sign | 0x7BFFu);
  if (magnitude < 6.103515625e-05f) {
    // Subnormal halves are whole multiples of 2^-24.
    return static_cast<uint16_t>(sign | static_cast<uint16_t>(std::trunc(magnitude * 16777216.0f)));
  }
  uint32_t magnitudeBits;
  std::memcpy(&magnitudeBits, &magnitude, sizeof magnitudeBits);
  return static_cast<uint16_t>(sign | ((magnitudeBits >> 13) - ((127u - 15u) << 10)));
}

namespace {

// Reading and writing one channel of each format as a float.
struct Unorm16 {
  using Channel = uint16_t;
  static float Read(Channel c) { return c; }
  // Nearest, ties to even, as drivers convert.
  static Channel Write(float v) { return static_cast<Channel>(std::nearbyint(std::clamp(v, 0.0f, 65535.0f))); }
};
struct Half {
  using Channel = uint16_t;
  static float Read(Channel c) { return HalfToFloat(c); }
  static Channel Write(float v) { return FloatToHalf(v); }
};
struct Float {
  using Channel = float;
  static float Read(Channel c) { return c; }
  static Channel Write(float v) { return v; }
};

// The four texels a tap of the smaller level blends, one pointer each.
template <typename Channel>
struct Quad {
  const Channel* topLeft;
  const Channel* topRight;
  const Channel* bottomLeft;
  const Channel* bottomRight;
};

template <typename Channel, typename Blend>
void ForEachQuad(const uint8_t* level, int32_t width, int32_t height, Blend blend) {
  const std::vector<Tap> columns = Taps(width, NextMipSize(width));
  const std::vector<Tap> rows = Taps(height, NextMipSize(height));
  const auto* texels = reinterpret_cast<const Channel*>(level);
  const auto rowLength = static_cast<size_t>(width) * kChannels;
  for (const Tap& row : rows) {
    const Channel* top = texels + rowLength * static_cast<size_t>(row.first);
    const Channel* bottom = texels + rowLength * static_cast<size_t>(row.second);
    for (const Tap& column : columns) {
      const size_t left = static_cast<size_t>(column.first) * kChannels;
      const size_t right = static_cast<size_t>(column.second) * kChannels;
      blend(Quad<Channel>{top + left, top + right, bottom + left, bottom + right}, column.weight, row.weight);
    }
  }
}

// Both sides even: every blend is half and half, (a + b + 1) / 2, across
// first and then down, which is what SSE2's byte average computes.
void HalveUnorm8(const uint8_t* level, int32_t width, int32_t height, uint8_t* next) {
  const auto rowLength = static_cast<size_t>(width) * kChannels;
  const size_t nextRowLength = rowLength / 2;
  const auto half = [](uint32_t a, uint32_t b) { return (a + b + 1) >> 1; };
  for (int32_t y = 0; y < height / 2; ++y) {
    const uint8_t* top = level + rowLength * static_cast<size_t>(2 * y);
    const uint8_t* bottom = top + rowLength;
    uint8_t* out = next + nextRowLength * static_cast<size_t>(y);
    size_t i = 0;
#if defined(__SSE2__)
    // Eight texels of each row give four.
    constexpr size_t kBytesOut = 16;
    for (; i + kBytesOut <= nextRowLength; i += kBytesOut) {
      const auto across = [](const uint8_t* row) {
        const __m128 first = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
        const __m128 second = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16)));
        const __m128i even = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
        return _mm_avg_epu8(even, odd);
      };
      const __m128i blended = _mm_avg_epu8(across(top + 2 * i), across(bottom + 2 * i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), blended);
    }
#endif
    for (; i < nextRowLength; ++i) {
      const size_t left = i / kChannels * 2 * kChannels + i % kChannels;
      out[i] = static_cast<uint8_t>(
          half(half(top[left], top[left + kChannels]), half(bottom[left], bottom[left + kChannels])));
    }
  }
}

// Eight-bit channels are filtered as drivers filter them: each blend in
// fixed point with the weight in 256ths, rounded half up.
void FilterUnorm8(const uint8_t* level, int32_t width, int32_t height, uint8_t* next) {
  if (width % 2 == 0 && height % 2 == 0) {
    HalveUnorm8(level, width, height, next);
    return;
  }
  const auto lerp = [](int32_t a, int32_t b, int32_t weight) { return (a * (256 - weight) + b * weight + 128) >> 8; };
  ForEachQuad<uint8_t>(level, width, height, [&](const Quad<uint8_t>& quad, float across, float down) {
    const auto columnWeight = static_cast<int32_t>(std::lround(across * 256.0f));
    const auto rowWeight = static_cast<int32_t>(std::lround(down * 256.0f));
    for (int c = 0; c < kChannels; ++c) {
      const int32_t top = lerp(quad.topLeft[c], quad.topRight[c], columnWeight);
      const int32_t bottom = lerp(quad.bottomLeft[c], quad.bottomRight[c], columnWeight);
      *next++ = static_cast<uint8_t>(lerp(top, bottom, rowWeight));
    }
  });
}

// A tap of weight zero takes no part, so an infinity beside it cannot make
// a NaN; nor can one infinity blended with a finite value.
float Lerp(float a, float b, float weight) {
  if (weight == 0.0f) return a;
  const float blended = a + (b - a) * weight;
  if (std::isnan(blended) && !std::isnan(a) && !std::isnan(b)) return a * (1.0f - weight) + b * weight;
  return blended;
}

template <typename Format>
void Filter(const uint8_t* level, int32_t width, int32_t height, uint8_t* next) {
  using Channel = typename Format::Channel;
  auto* out = reinterpret_cast<Channel*>(next);
  ForEachQuad<Channel>(level, width, height, [&](const Quad<Channel>& quad, float across, float down) {
    for (int c = 0; c < kChannels; ++c) {
      const float top = Lerp(Format::Read(quad.topLeft[c]), Format::Read(quad.topRight[c]), across);
      const float bottom = Lerp(Format::Read(quad.bottomLeft[c]), Format::Read(quad.bottomRight[c]), across);
      *out++ = Format::Write(Lerp(top, bottom, down));
    }
  });
}

}  // namespace

int32_t NextMipSize(int32_t size) { return std::max(1, size / 2); }

void MakeNextMipLevel(int32_t format, const uint8_t* level, int32_t width, int32_t height, std::vector<uint8_t>& next) {
  if (width <= 0 || height <= 0) {
    next.clear();  // no texels, no smaller level
    return;
  }
  next.resize(static_cast<size_t>(NextMipSize(width)) * NextMipSize(height) * TextureBytesPerPixel(format));
  switch (format) {
    case TextureFormat::RGBA8: FilterUnorm8(level, width, height, next.data()); break;
    case TextureFormat::RGBA16: Filter<Unorm16>(level, width, height, next.data()); break;
    case TextureFormat::RGBA16F: Filter<Half>(level, width, height, next.data()); break;
    case TextureFormat::RGBA32F: Filter<Float>(level, width, height, next.data()); break;
    default: break;
  }
}

}  // namespace render
