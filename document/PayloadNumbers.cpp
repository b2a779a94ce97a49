#include "document/PayloadNumbers.h"

#include <rapidjson/internal/strtod.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
const char* SkipSpace(const char* at) {
  while (IsSpace(*at)) ++at;
  return at;
}

constexpr uint64_t kTenToTheSeventh = 10000000;
constexpr uint64_t kTenToTheEighth = 100000000;

// Eight decimal digits read as one number in a few steps instead of eight
// dependent ones. Needs eight readable bytes at `at`.
bool ReadEightDigits(const char* at, uint32_t* value) {
  if constexpr (std::endian::native != std::endian::little) return false;
  uint64_t bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
  // Each byte from '0' to '9', and none past '9' (adding 6 carries those).
  if (((bytes & kHighNibbles) | (((bytes + 0x0606060606060606) & kHighNibbles) >> 4)) != 0x3333333333333333) {
    return false;
  }
  bytes -= 0x3030303030303030;
  bytes = bytes * 10 + (bytes >> 8);  // pairs of digits
  bytes = (((bytes & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
           (((bytes >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
          32;
  *value = static_cast<uint32_t>(bytes);
  return true;
}

// How many digits a number of up to eight has; none for 0.
int DecimalDigits(uint32_t value) {
  constexpr uint32_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  // log10 from log2 (1233 / 4096 is just over log10(2)), then corrected.
  const int estimate = (std::bit_width(value) * 1233) >> 12;
  return estimate + (value >= kPowersOfTen[estimate]);
}

// The numbers that make up payload arrays, read the way the parser reads
// them, so that each comes out bit for bit as the parser would give it.
// Each returns the end of the number, or nullptr for one it leaves to the
// parser: integer parts of more than nine digits, anything malformed, and
// for indices anything but a plain unsigned integer.
constexpr int kMaxIntegerDigits = 9;  // stays below 2^31 either sign

const char* ScanIndex(const char* at, uint32_t* index) {
  uint32_t value = 0;
  int digits = 0;
  if (*at == '0') {
    ++at;
  } else {
    for (; IsDigit(*at) && digits < kMaxIntegerDigits; ++at, ++digits) value = value * 10 + (*at - '0');
    if (digits == 0) return nullptr;
  }
  if (IsDigit(*at) || *at == '.' || *at == 'e' || *at == 'E') return nullptr;
  *index = value;
  return at;
}

// The parser's arithmetic step by step: an integer significand while it
// stays within 2^53, then a double of at most 17 significant digits, then
// scaled by the power of ten of the fraction and the exponent.
const char* ScanVertex(const char* at, const char* end, float* vertex) {
  const bool minus = *at == '-';
  if (minus) ++at;
  uint64_t significand = 0;
  int significantDigits = 0;
  if (*at == '0') {
    ++at;
  } else if (IsDigit(*at)) {
    significand = static_cast<uint64_t>(*at++ - '0');
    for (; IsDigit(*at); ++at, ++significantDigits) {
      if (significantDigits + 1 >= kMaxIntegerDigits) return nullptr;
      significand = significand * 10 + static_cast<uint64_t>(*at - '0');
    }
  } else {
    return nullptr;
  }
  const bool fraction = *at == '.';
  const bool exponent = *at == 'e' || *at == 'E';
  if (!fraction && !exponent) {
    const auto integer = static_cast<int64_t>(significand);
    *vertex = static_cast<float>(static_cast<double>(minus ? -integer : integer));
    return at;
  }
  int scale = 0;
  auto value = static_cast<double>(significand);
  if (fraction) {
    ++at;
    if (!IsDigit(*at)) return nullptr;
    constexpr uint64_t kExactInDouble = (uint64_t{1} << 53) - 1;
    uint32_t eight;
    // Eight digits at once while the parser would take all eight: it stops
    // once the significand before a digit passes 2^53.
    while (end - at >= 8 && ReadEightDigits(at, &eight) &&
           significand <= (kExactInDouble - eight / 10) / kTenToTheSeventh) {
      significantDigits += significand != 0 ? 8 : DecimalDigits(eight);
      significand = significand * kTenToTheEighth + eight;
      scale -= 8;
      at += 8;
    }
    for (; IsDigit(*at) && significand <= kExactInDouble; ++at) {
      significand = significand * 10 + static_cast<uint64_t>(*at - '0');
      --scale;
      if (significand != 0) ++significantDigits;
    }
    value = static_cast<double>(significand);
    for (; IsDigit(*at); ++at) {
      if (significantDigits < 17) {
        value = value * 10.0 + (*at - '0');
        --scale;
        if (value > 0.0) ++significantDigits;
      }
    }
  }
  if (*at == 'e' || *at == 'E') {
    ++at;
    const bool exponentMinus = *at == '-';
    if (*at == '+' || *at == '-') ++at;
    if (!IsDigit(*at)) return nullptr;
    // Past these the parser stops counting, or refuses the number.
    constexpr int kExponentCap = 214748364;
    const int largest = 308 - scale;
    int power = 0;
    for (; IsDigit(*at); ++at) {
      if (exponentMinus && power >= kExponentCap) continue;
      power = power * 10 + (*at - '0');
      if (!exponentMinus && power > largest) return nullptr;
    }
    // The sum can pass an int's range only where the number is 0 anyway.
    constexpr int64_t kLowestScale = -(int64_t{1} << 30);
    scale = static_cast<int>(std::max(int64_t{scale} + (exponentMinus ? -power : power), kLowestScale));
  }
  value = rapidjson::internal::StrtodNormalPrecision(value, scale);
  *vertex = static_cast<float>(minus ? -value : value);
  return at;
}

const char* ScanNumber(const char* at, const char* end, float* vertex) { return ScanVertex(at, end, vertex); }
const char* ScanNumber(const char* at, const char*, uint32_t* index) { return ScanIndex(at, index); }

template <typename T>
const char* ReadElements(const char* at, const char* end, NumberList<T>& list) {
  at = SkipSpace(at);
  for (;;) {
    T value;
    const char* after = ScanNumber(at, end, &value);
    if (!after) return at;
    const char* next = SkipSpace(after);
    if (*next == ']') {
      list.Append(value);
      return next;
    }
    if (*next != ',') return at;
    next = SkipSpace(next + 1);
    // The parser reports "1,]" at the "]" and "1," at the end of the text
    // only when it has seen the comma itself.
    if (*next == ']' || *next == '\0') return at;
    list.Append(value);
    at = next;
  }
}

}  // namespace

const char* ReadPayloadNumbers(const char* at, const char* end, NumberList<float>& list) {
  return ReadElements(at, end, list);
}

const char* ReadPayloadNumbers(const char* at, const char* end, NumberList<uint32_t>& list) {
  return ReadElements(at, end, list);
}
